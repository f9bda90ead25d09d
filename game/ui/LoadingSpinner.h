#pragma once
#include "engine/ui/Graphic.h"

namespace Plume {

// The loading view's indicator: a faint round track with an arc of `color` turning around it, on
// unscaled time (it turns while the game is paused or slowed). Centred in its rectangle, as large
// as the rectangle's shorter side.
class LoadingSpinner : public Engine::UI::Graphic {
    ENGINE_TYPE(LoadingSpinner, Engine::UI::Graphic, "Plume.LoadingSpinner")

public:
    Engine::Color trackColor{1, 1, 1, 0.6f};
    float thickness = 14;    // canvas units
    float arcDegrees = 100;  // length of the turning arc
    float degreesPerSecond = 300;

    // Degrees the arc has turned (clockwise on screen).
    float Angle() const { return angle; }
    void OnEnable() override;
    void Update() override;
    void OnDraw(Engine::UI::UiDrawContext& ctx) override;
    void Serialize(Engine::Archive& ar) override;

private:
    float angle = 0;
};

}  // namespace Plume
