/*
 * Registers the arm marker with the engine and serializes its side flag.
 */
#include "game/play/ArmRoot.h"

#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ArmRoot)

void ArmRoot::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("IsRight", IsRight);
}

}  // namespace Plume
