/*
 * Creates the persistent manager object on first use, loads the player's save record and limits
 * the screen resolution. Instance() builds the object and runs Initialize; Start later hooks up
 * the layout signal and the per-frame delivery of initializedEvent. Stage progress goes through
 * SaveStageID, which updates the record in memory and saves it at once.
 */
#include "game/core/GameManager.h"

#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/RxBinding.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/rx/FrameStreams.h"
#include "game/core/GameModel.h"
#include "lib/foundation/core/TypeFullName.h"

namespace Plume {

ENGINE_REGISTER_TYPE(GameManager)

GameManager* GameManager::Instance() {
    if (GameManager* existing = instance.get()) return existing;
    Engine::GameObject* go = Engine::GameObject::Create(Zelk::TypeFullName<GameManager>());
    GameManager* manager = go->AddComponent<GameManager>();
    // Set before Initialize, so that a call to Instance() made during it finds this manager
    // instead of creating a second.
    instance = Engine::Ref<GameManager>(manager);
    manager->Initialize();
    Engine::DontDestroyOnLoad(go);
    return manager;
}

void GameManager::Initialize() {
    Engine::Application::setTargetFrameRate(60);
    Engine::Trace::Emit("gameManagerInitialized", {{"frameRate", Engine::Application::targetFrameRate()}});
    SetScreenResolution();
    // A repeated Initialize reapplies frame rate and resolution but must not reload the record
    // over the one in memory.
    if (saveLoaded) return;
    saveLoaded = true;
    userSaveData = UserSaveData::Load();
    // Asked after Load, so an entry that did not survive loading also gets defaults.
    bool created = !UserSaveData::IsExist();
    if (created) {
        userSaveData.SetDefault();
        userSaveData.Save();
    }
    Engine::Trace::Emit(
        "saveLoaded",
        {{"record", UserSaveData::TypeFullName}, {"created", created}, {"stage", userSaveData.StageID()}});
}

void GameManager::SetScreenResolution() {
    const int w = Engine::Screen::width();
    const int h = Engine::Screen::height();
    // Also keeps the division below from meeting a height of 0.
    if (w <= 0 || h <= 0) return;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    constexpr int maxSize = GameModel::MaxResolutionSize;
    // The longer side is cut to maxSize and the other follows the aspect. With a limit of 1000,
    // 2000x1000 has aspect 2 and becomes 1000x500. A side equal to the limit is left alone, so a
    // repeated call does not resize again.
    if (h < w) {
        if (w > maxSize)
            Engine::Screen::SetResolution(maxSize, static_cast<int>(static_cast<float>(maxSize) / aspect),
                                          true);
    } else if (h > maxSize) {
        Engine::Screen::SetResolution(static_cast<int>(aspect * static_cast<float>(maxSize)), maxSize, true);
    }
}

void GameManager::SaveStageID(int stageID) {
    userSaveData.SetStageID(stageID);
    userSaveData.Save();
}

void GameManager::Start() {
    relayout.Listen([this] { SetScreenResolution(); });
    Engine::Rx::AddTo(Engine::Rx::EveryUpdate().Subscribe([this](int64_t) {
        // Checked each frame, so handlers added after Start still run at a later update; Clear
        // then keeps them from running twice.
        if (initializedEvent.Empty()) return;
        initializedEvent.Invoke();
        initializedEvent.Clear();
    }),
                      this);
}

void GameManager::OnDestroy() {
    // Compared first, so that destroying another manager does not drop the reference to the
    // current one.
    if (instance.get() == this) instance.reset();
}

}  // namespace Plume
