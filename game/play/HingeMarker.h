#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Plume::Game {

// Beside the drawn mark of an arm's hinge (its shape renderer). Shake() jiggles the mark sideways
// for a moment (a stroke was begun off the hinge); only the drawing moves, never the hinge's body.
class HingeMarker : public Engine::Behaviour {
    ENGINE_TYPE(HingeMarker, Engine::Behaviour, "Plume.Game.HingeMarker")

public:
    float amplitude = 0.08f;  // world units
    float seconds = 0.3f;
    float shakesPerSecond = 16;

    void Shake();
    bool IsShaking() const { return shaking; }

    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    bool shaking = false;
    float time = 0;
};

}  // namespace Plume::Game
