/*
 * Carries a scene change from the request to the new controller's ready report. ChangeScene stores
 * the target and its data, shows the loading view for listed scenes and starts the load;
 * OnSceneLoaded then initializes the controller a frame later and ends the load at once or after
 * loadingTime. The later callbacks read the stored fields again, so they see the latest request.
 */
#include "game/core/SceneLoader.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/rx/FrameStreams.h"
#include "game/core/GameManager.h"
#include "game/ui/LoadingView.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(SceneLoader)

LoadingView* SceneLoader::GetLoadingView() const {
    return loadingView.get();
}

void SceneLoader::Serialize(Engine::Archive& ar) {
    SingletonComponent<SceneLoader>::Serialize(ar);
    ar.Field("shouldLoading", shouldLoading);
    ar.Field("loadingTime", loadingTime);
    ar.Field("loadingSceneList", loadingSceneList);
    ar.Field("loadingView", loadingView);
}

void SceneLoader::Awake() {
    SingletonComponent<SceneLoader>::Awake();
    Engine::Scene* active = Engine::SceneManager::GetActiveScene();
    SceneName found = SceneName::Boot;
    if (active) found = ParseSceneName(active->name()).value_or(SceneName::Boot);
    currentSceneName = found;
    // Until the first change, going back leads to the starting scene itself.
    backSceneData = BackSceneData(found, nullptr, nullptr);
    Engine::Ref<SceneLoader> self(this);
    // The first change waits for the manager's event; the Ref covers a loader destroyed before it
    // fires.
    GameManager::Instance()->InitializedEvent().Add([self, found] {
        if (SceneLoader* loader = self.get()) loader->ChangeScene(found, nullptr, nullptr);
    });
}

void SceneLoader::OnDestroy() {
    UnregisterSceneLoaded();
    SingletonComponent<SceneLoader>::OnDestroy();
}

void SceneLoader::ChangeScene(SceneName sceneName, std::shared_ptr<BaseSceneData> data,
                              std::function<void()> callBack) {
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->StopBGM();
        sound->StopSE();
    }
    // A second request before the load lands reuses the registered handler, so one load is not
    // handled twice.
    if (!sceneLoadedRegistered) {
        sceneLoadedRegistered = true;
        sceneLoadedId = Engine::SceneManager::sceneLoaded.Add(
            [this](Engine::Scene* scene, Engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    }
    // Must come before the assignments below, which overwrite the scene being left.
    backSceneData = BackSceneData(currentSceneName, sceneData, callBackOnLoaded);
    callBackOnLoaded = std::move(callBack);
    currentSceneName = sceneName;
    sceneData = std::move(data);
    if (shouldLoading) {
        isLoadingViewRequired =
            std::find(loadingSceneList.begin(), loadingSceneList.end(), sceneName) != loadingSceneList.end();
        if (isLoadingViewRequired) {
            if (LoadingView* view = loadingView.get())
                view->ShowLoading();
            else
                Engine::Log::Warning("SceneLoader: no loading view is set; loading goes on without it");
        }
    } else {
        isLoadingViewRequired = false;
    }
    Engine::Trace::Emit("sceneChangeRequested", {{"scene", ToString(sceneName)}});
    Engine::SceneManager::LoadScene(ToString(sceneName), Engine::LoadSceneMode::Single);
}

// The change records the scene being left as the new back entry, so repeated calls alternate:
// MainGame, Boot, MainGame.
void SceneLoader::BackScene() {
    BackSceneData back = backSceneData;
    ChangeScene(back.SceneName, back.SceneData, back.CallBackOnLoaded);
}

void SceneLoader::UnregisterSceneLoaded() {
    if (!sceneLoadedRegistered) return;
    sceneLoadedRegistered = false;
    Engine::SceneManager::sceneLoaded.Remove(sceneLoadedId);
}

void SceneLoader::OnSceneLoaded(Engine::Scene*, Engine::LoadSceneMode) {
    // Listens for one load per request, so additive loads made afterwards by a controller do not
    // initialize it again.
    UnregisterSceneLoaded();
    BaseScene* found = Engine::SceneManager::FindObjectOfType<BaseScene>();
    if (!found) return;
    Engine::Ref<BaseScene> controller(found);
    // The controller may be destroyed during this frame, hence the Ref; AddTo ties the timer to
    // the loader.
    Engine::Rx::AddTo(Engine::Rx::TimerFrame(1).Subscribe([this, controller](int64_t) {
        BaseScene* scene = controller.get();
        if (!scene) return;
        scene->CallInitialization(sceneData, [this, controller] {
            if (!isLoadingViewRequired) {
                if (BaseScene* s = controller.get()) s->CallLoadEnd();
                return;
            }
            // The time counts from the controller's report, so a slow initialization adds to how
            // long the view stays.
            Engine::Rx::AddTo(Engine::Rx::Timer(loadingTime).Subscribe([this, controller](int64_t) {
                if (LoadingView* view = loadingView.get()) view->HideLoading();
                if (BaseScene* s = controller.get()) s->CallLoadEnd();
            }),
                              this);
        });
    }),
                      this);
}

}  // namespace Plume
