#pragma once
#include "engine/render/Renderers.h"

namespace Engine {
class GameObject;
}

namespace Plume::Game {

// How a no-draw zone looks: its box (the size and colours of the plain shape it replaces) with
// diagonal hatching and, in the middle, a pen crossed out, so a player sees that strokes stop
// there. Drawing only; the zone's trigger is untouched.
class NoDrawZone : public Engine::RendererBase {
    ENGINE_TYPE(NoDrawZone, Engine::RendererBase, "Plume.Game.NoDrawZone")

public:
    Engine::Vector2 size{1, 1};  // local units
    Engine::Color outlineColor{0.4f, 0.4f, 0.45f, 1};
    float outlineWidth = 0.04f;
    float hatchSpacing = 0.22f;  // world units between stripes
    Engine::Color markColor{0.86f, 0.3f, 0.28f, 1};

    // Gives every box-shaped zone under `root` (objects on the no-draw layer) this look in place of
    // its plain shape. Safe to call again.
    static void Decorate(Engine::GameObject* root);

    void Draw(Engine::DrawContext& ctx) override;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume::Game
