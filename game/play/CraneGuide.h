#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Renderers.h"
#include "game/core/GameState.h"

namespace Plume {
class Crane;
}

namespace Plume::Game {

class LineController;
class LineDrawingObject;

// What the crane will do with the strokes, drawn faintly before it does it: for each drawn arm a
// ghost at the angle the arm takes once the crane has opened (after each stroke it goes back to the
// drawn pose now and then and swings open again, the tip's path shown as a dashed arc), and at the
// stage's depth the outline of the crane where its descent ends unless something stops it
// first. Drawing only: nothing here touches a body, a collider or the trace. Shown while the
// player can draw; gone once the crane moves.
class CraneGuide : public Engine::RendererBase {
    ENGINE_TYPE(CraneGuide, Engine::RendererBase, "Plume.Game.CraneGuide")

public:
    Engine::Ref<Crane> crane;
    Engine::Ref<LineController> controller;
    float ghostAlpha = 0.32f;
    Engine::Color markerColor{0.29f, 0.21f, 0.17f, 0.45f};
    float holdSeconds = 1.6f;   // at the open pose (from the stroke's end)
    float restSeconds = 0.4f;   // then back at the drawn pose
    float swingSeconds = 0.7f;  // then the turn to the open pose again

    // For tests and tools. Angles are degrees, counter-clockwise positive (the left arm opens
    // clockwise); points are world units.
    bool IsGhostShown(bool right) const;
    bool IsMarkerShown() const { return markerShown; }
    float GhostAngle(bool right) const;
    // The ghost's last point at its current angle (the hinge when nothing is drawn).
    Engine::Vector2 GhostTip(bool right) const;
    // The ghost's last point at the open angle.
    Engine::Vector2 OpenTip(bool right) const;
    // The crane body's rectangle at the end of an unblocked descent.
    Engine::Rect MarkerBody() const { return markerBody; }

    void Start() override;
    void Update() override;
    void Draw(Engine::DrawContext& ctx) override;
    void Serialize(Engine::Archive& ar) override;

private:
    struct Arm {
        Engine::Vector2 hinge;
        std::vector<Engine::Vector2> offsets;  // the stroke's points from the hinge, as drawn
        bool drawing = false;                  // the stroke is still growing: shown open, still
        float time = 0;                        // since the stroke ended
        Engine::Color color;
    };
    void OnState(GameState state);
    void TakeLine(LineDrawingObject* line, bool ended);
    void PlaceMarker();
    float OpenDegrees(bool right) const;
    float Angle(const Arm& arm, bool right) const;
    void DrawArm(Engine::DrawContext& ctx, const Arm& arm, bool right);

    Arm arms[2];  // left, right
    bool ghostsShown = false;
    bool markerWanted = false;
    bool markerShown = false;
    bool markerPlaced = false;
    Engine::Rect markerBody;
    Engine::Vector2 markerHinges[2];
    Engine::Vector2 restBottom;            // the middle of the body's bottom edge where it hangs now
    std::vector<Engine::Vector2> scratch;  // reused between frames
};

}  // namespace Plume::Game
