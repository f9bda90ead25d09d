#pragma once
#include <functional>

#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "game/core/BaseScene.h"

namespace Engine {
class Camera;
}

namespace Plume {

class InGameManager;

// Controller of the play scene: resets the state, adds the interface scene, hands over to the
// loader's loading phase and starts the attempt.
class MainGameScene : public BaseScene {
    ENGINE_TYPE(MainGameScene, BaseScene, "Plume.MainGameScene")

public:
    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<InGameManager> inGameManager;
    // The room's ambience (under Sound/SE/); the music follows the stage (StageMusic).
    static constexpr const char* Ambience = "Ambience";

    void Serialize(Engine::Archive& ar) override;

protected:
    void Initialize(std::function<void()> callBackOnLoaded) override;

private:
    Engine::Tasks::Task<void> Load(std::function<void()> onCompleted);
    // Owned so that the routine stops with the scene.
    Engine::Tasks::Task<void> loading;
};

}  // namespace Plume
