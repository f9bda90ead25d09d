/*
 * Registers the start-up list type and ties its two fields to their stored names.
 */
#include "game/core/InitializeObjectData.h"

#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(InitializeObjectData)

void InitializeObjectData::Serialize(Engine::Archive& ar) {
    ar.Field("IsLoad", isLoad);
    ar.Field("InitializeObjectList", initializeObjectList);
}

}  // namespace Plume
