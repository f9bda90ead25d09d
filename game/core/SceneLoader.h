/*
 * Declares the singleton that changes scenes and remembers what belongs to the change: the current
 * scene's name, the data and callback passed for it, and a separate record for going back.
 * Requests come in through ChangeScene or BackScene, while OnSceneLoaded has the parameter types
 * of the event whose subscription id is kept at the end of the class.
 */
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Event.h"
#include "engine/core/Object.h"
#include "game/core/BaseScene.h"
#include "game/core/SceneName.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Engine {
class Scene;
// An enum class with no stated base is an int underneath, so this declaration alone lets the mode
// be passed by value below.
enum class LoadSceneMode;
}  // namespace Engine

namespace Plume {

class LoadingView;

// The one way the game changes scenes: replaces every loaded scene with the target, optionally
// shows the loading view, initializes the target's controller and reports the end of loading.
class SceneLoader : public SingletonComponent<SceneLoader> {
    ENGINE_TYPE(SceneLoader, SingletonComponent<SceneLoader>, "Plume.SceneLoader")

public:
    // Bundles the same three values that ChangeScene takes. A default record names Boot, with no
    // data and an empty callback.
    struct BackSceneData {
        BackSceneData() = default;
        BackSceneData(Plume::SceneName name, std::shared_ptr<BaseSceneData> data,
                      std::function<void()> callBack)
            : SceneName(name), SceneData(std::move(data)), CallBackOnLoaded(std::move(callBack)) {}
        // The member has the same name as its type, so the type is written with its namespace.
        Plume::SceneName SceneName = Plume::SceneName::Boot;
        // Shared: a copied record points at the same data object.
        std::shared_ptr<BaseSceneData> SceneData;
        std::function<void()> CallBackOnLoaded;
    };

    void ChangeScene(SceneName sceneName, std::shared_ptr<BaseSceneData> sceneData = nullptr,
                     std::function<void()> callBackOnLoaded = {});
    void BackScene();

    SceneName CurrentSceneName() const { return currentSceneName; }
    const BackSceneData& GetBackSceneData() const { return backSceneData; }
    bool IsLoadingViewRequired() const { return isLoadingViewRequired; }
    LoadingView* GetLoadingView() const;

    bool shouldLoading = false;
    float loadingTime = 3.0f;
    std::vector<SceneName> loadingSceneList;
    Engine::Ref<LoadingView> loadingView;

    void Awake() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void OnSceneLoaded(Engine::Scene* scene, Engine::LoadSceneMode mode);
    void UnregisterSceneLoaded();

    SceneName currentSceneName = SceneName::Boot;
    std::shared_ptr<BaseSceneData> sceneData;
    std::function<void()> callBackOnLoaded;
    BackSceneData backSceneData;
    bool isLoadingViewRequired = false;
    bool sceneLoadedRegistered = false;
    Engine::Event<Engine::Scene*, Engine::LoadSceneMode>::Id sceneLoadedId = 0;
};

}  // namespace Plume
