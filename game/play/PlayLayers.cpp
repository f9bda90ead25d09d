#include "game/play/PlayLayers.h"

#include "engine/physics/Physics.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(PlayLayerSetup)

void PlayLayers::Apply() {
    using Engine::Physics;
    // Only the stage's bodies can clear it: the crane and its arms never reach the goal.
    for (int layer : {ArmRoot, Arm, Crane}) {
        Physics::IgnoreLayerCollision(Goal, layer);
        Physics::IgnoreLayerCollision(TouchBlock, layer);
    }
    // The crane body carries the arms; they must not push it.
    Physics::IgnoreLayerCollision(Crane, ArmRoot);
    Physics::IgnoreLayerCollision(Crane, Arm);
    // The two arms pass through each other: arms drawn across the middle would otherwise lock
    // together at the hinges and never open.
    Physics::IgnoreLayerCollision(Arm, Arm);
    // No-draw zones are for the touch ray only.
    for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(CannotDraw, layer);
}

}  // namespace Plume::Game
