#pragma once
#include <functional>
#include <memory>

#include "engine/core/Component.h"

namespace Plume {

// Data handed to a scene with a change. The present game passes none.
class BaseSceneData {
public:
    virtual ~BaseSceneData() = default;
};
class GameSceneData : public BaseSceneData {};

// The controller every changeable scene carries; the scene loader initializes it and reports the
// end of loading.
class BaseScene : public Engine::Behaviour {
    ENGINE_TYPE(BaseScene, Engine::Behaviour, "Plume.BaseScene")

public:
    const std::shared_ptr<BaseSceneData>& SceneData() const { return sceneData; }

    void CallInitialization(std::shared_ptr<BaseSceneData> data, std::function<void()> onCompleted);
    void CallLoadEnd();

protected:
    // The scene's own initialization; calls callBackOnLoaded when the scene is ready.
    virtual void Initialize(std::function<void()> callBackOnLoaded);
    virtual void OnLoadEnded() {}

private:
    std::shared_ptr<BaseSceneData> sceneData;
};

}  // namespace Plume
