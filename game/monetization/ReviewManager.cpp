/*
 * Opens one fixed store address, the same on every platform it runs on.
 */
#include "game/monetization/ReviewManager.h"

#include "engine/platform/Application.h"
#include "game/core/Define.h"

namespace Plume {

void ReviewManager::ShowRequestReview() {
    Engine::Application::OpenURL(Define::ANDROID_STORE_URL);
}

}  // namespace Plume
