#include "game/core/BootScene.h"

#include "engine/base/Trace.h"
#include "game/core/SceneLoader.h"
#include "game/core/SceneName.h"
#include "game/monetization/ATTManager.h"
#include "game/monetization/AdNetworkManager.h"
#include "game/monetization/AppAnalyticsManager.h"
#include "game/monetization/ProgressAnalyticsManager.h"
#include "game/ui/SwipeManager.h"
#include "lib/foundation/config/BasicConfig.h"
#include "sdk/social/Social.h"

namespace Plume {

ENGINE_REGISTER_TYPE(BootScene)

namespace {

// The services start side by side; none waits for another, and the scene change starts at once.
void StartServices() {
    if (AdNetworkManager* ads = AdNetworkManager::Instance()) {
        ads->Initialize();
        ads->LoadBanner([] {
            if (AdNetworkManager* loaded = AdNetworkManager::Instance()) loaded->ShowBanner();
        });
    }
    AppAnalyticsManager::Initialize([] { AppAnalyticsManager::SendBootEvent(); });
    if (!Zelk::BasicConfig::DebugModeEnabled())
        Sdk::Social::Initialize([] { Sdk::Social::ReportAppActivation(); });
    ProgressAnalyticsManager::Initialize();
    ProgressAnalyticsManager::SendBootEvent();
    if (SceneLoader* loader = SceneLoader::Instance())
        loader->ChangeScene(SceneName::MainGame, nullptr, nullptr);
}

}  // namespace

void BootScene::Initialize(std::function<void()> /*callBackOnLoaded*/) {
    Engine::Trace::Emit("bootInitialized");
    // No screen listens to it yet; it runs for the whole session so that the swipes and pinches of
    // scripted or recorded touches show in the trace.
    SwipeManager::CreateInstance()->Initialize();
    if (ATTManager* att = ATTManager::Instance()) {
        att->Initialize(StartServices);
    } else {
        // Without the consent step the game would never leave the boot scene.
        StartServices();
    }
}

}  // namespace Plume
