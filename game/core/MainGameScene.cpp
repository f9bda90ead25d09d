#include "game/core/MainGameScene.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/render/Camera.h"
#include "engine/tasks/AsyncOperation.h"
#include "engine/tasks/Scheduler.h"
#include "game/core/InGameManager.h"
#include "game/core/MainGameModel.h"
#include "game/core/SceneName.h"
#include "game/ui/MainGameUiScene.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(MainGameScene)

void MainGameScene::Serialize(Engine::Archive& ar) {
    BaseScene::Serialize(ar);
    ar.Field("mainCamera", mainCamera);
    ar.Field("inGameManager", inGameManager);
}

void MainGameScene::Initialize(std::function<void()> callBackOnLoaded) {
    loading = Load(std::move(callBackOnLoaded));
}

Engine::Tasks::Task<void> MainGameScene::Load(std::function<void()> onCompleted) {
    try {
        MainGameModel::Instance()->Initialize();
        auto op = Engine::SceneManager::LoadSceneAsync(ToString(SceneName::MainGameUi),
                                                       Engine::LoadSceneMode::Additive);
        co_await *op;
        if (MainGameUiScene* ui = MainGameUiScene::Instance()) ui->Initialize(mainCamera.get());
        if (onCompleted) onCompleted();
        if (InGameManager* manager = inGameManager.get()) manager->Initlaize();
        // The room's ambience, which the scene changes leave playing; the stage's music starts
        // once the stage is known (InGameManager).
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayEnvironmentalSound(Ambience);
    } catch (...) {
        // Reported now rather than when the scene (and this task) goes away.
        Engine::Tasks::Scheduler::ReportUnobserved(std::current_exception());
    }
}

}  // namespace Plume
