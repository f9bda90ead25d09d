#pragma once
#include "engine/base/Event.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/platform/Screen.h"
#include "game/core/UserSaveData.h"

namespace Plume {

// The one persistent game manager: frame rate, resolution cap, the player's save record, and the
// handlers that wait for the next frame.
class GameManager : public Engine::Behaviour {
    ENGINE_TYPE(GameManager, Engine::Behaviour, "Plume.GameManager")

public:
    // Created (and initialized) on first access, then kept across scene changes.
    static GameManager* Instance();

    UserSaveData& GetUserSaveData() { return userSaveData; }
    // Handlers run once, in registration order, at the next frame update; then the event is cleared.
    Engine::Event<>& InitializedEvent() { return initializedEvent; }

    void Initialize();
    void SetScreenResolution();
    // Sets the reached stage and stores the record at once.
    void SaveStageID(int stageID);

    void Start() override;
    void OnDestroy() override;

private:
    static inline Engine::Ref<GameManager> instance;
    UserSaveData userSaveData;
    bool saveLoaded = false;
    Engine::Event<> initializedEvent;
    Engine::ScreenLayoutListener relayout;  // the size cap again for a screen of a new shape
};

}  // namespace Plume
