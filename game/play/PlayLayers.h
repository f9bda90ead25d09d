#pragma once
#include "engine/core/Component.h"

namespace Plume::Game {

// The physics layers of the main game and who may touch whom. Terrain and prizes use layer 0.
struct PlayLayers {
    static constexpr int Default = 0;
    static constexpr int ArmRoot = 8;      // the hinge colliders where strokes begin
    static constexpr int Arm = 9;          // drawn segment boxes
    static constexpr int Crane = 10;       // the crane body
    static constexpr int CannotDraw = 11;  // no-draw zones (triggers, hit by the touch ray only)
    static constexpr int Goal = 12;        // the goal trigger
    static constexpr int TouchBlock = 13;  // boxes around barriers: they stop prizes, not arms

    // Applies the collision matrix (idempotent).
    static void Apply();
};

// Applies PlayLayers at wake-up; one in the main game scene.
class PlayLayerSetup : public Engine::Behaviour {
    ENGINE_TYPE(PlayLayerSetup, Engine::Behaviour, "Plume.Game.PlayLayerSetup")

public:
    void Awake() override { PlayLayers::Apply(); }
};

}  // namespace Plume::Game
