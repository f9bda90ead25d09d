/*
 * Looks up the goal hole through the scene manager, with no StageTemplate instance needed.
 */
#include "game/core/StageTemplate.h"

#include "engine/core/SceneManager.h"
#include "game/play/Hole.h"

namespace Plume {

ENGINE_REGISTER_TYPE(StageTemplate)

Hole* StageTemplate::GetHole() {
    return Engine::SceneManager::FindObjectOfType<Hole>();
}

}  // namespace Plume
