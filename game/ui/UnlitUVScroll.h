#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace Plume {

// Scrolls a renderer's texture: each frame `offset` grows by `speed` x the frame's delta time and
// goes to the material's "_Offset" (wrapping as the texture's wrap mode says). `renderer` defaults to
// the one on its object; the material is the renderer's own instance, taken when it wakes.
class UnlitUVScroll : public Engine::Behaviour {
    ENGINE_TYPE(UnlitUVScroll, Engine::Behaviour, "Plume.UnlitUVScroll")

public:
    Engine::Ref<Engine::RendererBase> renderer;
    Engine::Vector4 speed;
    Engine::Vector4 offset;

    void Awake() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Ref<Engine::Material> material;
};

}  // namespace Plume
