/*
 * Shows or hides the title by switching its game object.
 */
#include "game/ui/TitleUI.h"

#include "engine/core/GameObject.h"

namespace Plume {

ENGINE_REGISTER_TYPE(TitleUI)

void TitleUI::SetActive(bool isActive) {
    gameObject()->SetActive(isActive);
}

}  // namespace Plume
