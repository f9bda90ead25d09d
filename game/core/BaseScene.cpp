/*
 * Stores the data passed to a scene and then runs its virtual Initialize, whose base version
 * reports the scene ready at once.
 */
#include "game/core/BaseScene.h"

namespace Plume {

ENGINE_REGISTER_TYPE(BaseScene)

void BaseScene::CallInitialization(std::shared_ptr<BaseSceneData> data, std::function<void()> onCompleted) {
    // Set before Initialize runs, so that an override can already read SceneData().
    sceneData = std::move(data);
    // The wrapper is never empty, so an override may call it even when the caller passed no
    // callback.
    Initialize([onCompleted = std::move(onCompleted)] {
        if (onCompleted) onCompleted();
    });
}

void BaseScene::CallLoadEnd() {
    OnLoadEnded();
}

void BaseScene::Initialize(std::function<void()> callBackOnLoaded) {
    if (callBackOnLoaded) callBackOnLoaded();
}

}  // namespace Plume
