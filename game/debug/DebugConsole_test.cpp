/*
 * Runs the debug console, its options and its supporter against a booted engine with an empty
 * scene. The fixture writes small config files and turns the startup hooks off, so each test
 * chooses debug mode and makes the launch calls itself. The option tests find rows by name and use
 * their lambdas as the page would, then check the game's own objects: save data, crane config, ad
 * manager and game state. Much of that state is process-wide, so TearDown and some tests put it
 * back by hand.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/InGameManager.h"
#include "game/core/MainGameModel.h"
#include "game/debug/DebugConsoleOptions.h"
#include "game/debug/DebugConsoleSupporter.h"
#include "game/monetization/AdNetworkManager.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/console/DebugConsole.h"
#include "tests/support/EngineHarness.h"

namespace Plume {
namespace {

using Sdk::Console::DebugConsole;
using Sdk::Console::Option;

// Boots an engine with temporary assets for each test and undoes the global settings afterwards.
class DebugConsoleTest : public ::testing::Test {
protected:
    // The config files, the scene, the data path and the save key are all in place before Boot
    // starts the scene.
    void SetUp() override {
        harness = std::make_unique<Engine::Testing::EngineHarness>();
        // Debug mode is off in this config, so a test that wants the console sets the override.
        harness->WriteAsset(
            "resources/Zelk.Basic.Config.json",
            R"({"type": "Zelk.BasicConfig", "fields": {"isDebugMode": false, "encryptHashKey": "0123456789abcdef-test"}})");
        harness->WriteAsset(
            "resources/Plume.Ad.Config.json",
            R"({"type": "Plume.AdNetworkConfig", "fields": {"testAppKey": "t", "appKey": "a"}})");
        harness->WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        harness->WriteAsset("scenes/Empty.json", R"({"objects": []})");
        // Saves go under the harness's temporary directory, which keeps the stage written by one
        // test away from real data.
        Engine::Application::SetPersistentDataPath(harness->TempDir() + "/data");
        Zelk::SaveKey::SetProvider([] { return std::string("0123456789abcdef-test"); });
        harness->SetStartupHooks(false);
        ASSERT_TRUE(harness->Boot("Empty"));
    }
    void TearDown() override {
        // These settings live outside the harness object and would leak into the next test. The
        // harness is released last, after the calls that still touch the engine.
        Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
        Sdk::Ads::SetMediation(nullptr);
        AdNetworkManager::Instance()->ResetForTests();
        Engine::Application::SetPersistentDataPath("");
        harness.reset();
    }
    std::unique_ptr<Engine::Testing::EngineHarness> harness;
};

TEST_F(DebugConsoleTest, ReleaseBuildMakesNoConsole) {
    Zelk::BasicConfig::SetDebugModeOverride(false);
    // Returns before Init, so neither the console nor its root object may exist afterwards.
    DebugConsoleSupporter::OnStartup();
    EXPECT_EQ(DebugConsole::Current(), nullptr);
    EXPECT_EQ(Engine::GameObject::Find(DebugConsoleSupporter::RootObjectName), nullptr);
    // The options are registered in every build.
    DebugConsoleOptions::OnStartup();
    // Registered a second time on purpose: the registry must still list the container once, or the
    // page would show its rows twice.
    DebugConsoleOptions::OnStartup();
    int listed = 0;
    // Each comparison adds 0 or 1, so the sum counts how often the container is listed.
    for (const auto& c : Sdk::Console::OptionContainers()) listed += c == DebugConsoleOptions::Current();
    EXPECT_EQ(listed, 1);
}

TEST_F(DebugConsoleTest, DebugBuildPreparesPagesOnceAndSizesTheTrigger) {
    // The shorter side decides: 1080 / 432 = 2.5, which makes the 72-pixel trigger 180 wide.
    Engine::Screen::Apply(*Engine::DeviceProfile::Find("phone"));  // 1920 x 1080: scale 2.5
    Zelk::BasicConfig::SetDebugModeOverride(true);
    DebugConsoleSupporter::OnStartup();
    DebugConsole* console = DebugConsole::Current();
    ASSERT_NE(console, nullptr);
    EXPECT_FLOAT_EQ(DebugConsoleSupporter::ScreenScale(), 2.5f);
    EXPECT_FLOAT_EQ(console->TriggerRect().width, 180);
    // Pages are made when first opened and prepared at the next poll.
    console->ShowPanel("Options");
    // Preparing happens in Poll, which runs on updates, so frames must pass after the page is
    // opened.
    harness->Step(2);
    auto* root = Engine::GameObject::Find(DebugConsoleSupporter::RootObjectName);
    ASSERT_NE(root, nullptr);
    Sdk::Console::ConsolePanel* panel = nullptr;
    // The trigger is also a child of the root, so the page is recognised by its component.
    for (auto* child : root->transform()->Children())
        if (auto* p = child->gameObject()->GetComponent<Sdk::Console::ConsolePanel>()) panel = p;
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->scale, 2.5f);
    EXPECT_TRUE(panel->keepInSafeArea);
    EXPECT_EQ(panel->referenceResolution, (Engine::Vector2{432, 768}));
    // Shown again, the same page is not made or prepared twice; the scale follows the screen.
    console->HidePanel();
    console->ShowPanel("Options");
    // The short side drops to 750, so the scale becomes 750 / 432, about 1.74. That differs from
    // the applied 2.5, and Poll rescales the page it already holds.
    Engine::Screen::SetResolution(1334, 750, true);
    harness->Step(2);
    size_t panels = 0;
    for (auto* child : root->transform()->Children())
        panels += child->gameObject()->GetComponent<Sdk::Console::ConsolePanel>() != nullptr;
    EXPECT_EQ(panels, 1u);
    EXPECT_FLOAT_EQ(panel->scale, 750.0f / 432.0f);
    // The screen profile was changed for this test and TearDown does not restore it.
    Engine::Screen::Apply(*Engine::DeviceProfile::Find("desktop"));
}

TEST_F(DebugConsoleTest, MissingTriggerIsOneErrorAndPagesStillPrepared) {
    Zelk::BasicConfig::SetDebugModeOverride(true);
    // Calls Init directly instead of OnStartup, so the trigger can be removed before any supporter
    // has looked for it.
    DebugConsole* console = DebugConsole::Init();
    console->ShowPanel("Console");
    Engine::Transform* trigger = console->transform()->Find(DebugConsoleSupporter::TriggerObjectName);
    ASSERT_NE(trigger, nullptr);
    // The object must be gone at once, because DoSetup searches for it in this same frame.
    Engine::Object::DestroyImmediate(trigger->gameObject());
    // Cleared here so that the count covers DoSetup alone.
    Engine::Log::ResetCounts();
    auto supporter = std::make_shared<DebugConsoleSupporter>();
    supporter->DoSetup();
    EXPECT_EQ(Engine::Log::ErrorCount(), 1);
    // The "Console" page was opened before DoSetup, so its first Poll finds that one page; the
    // error comes later, while sizing the trigger.
    EXPECT_EQ(supporter->Prepared().size(), 1u);
}

// Pins the names, the shown texts and the order of the rows. A row added, moved or reworded in
// Options() must be changed here as well.
TEST_F(DebugConsoleTest, OptionsPageTextsInOrder) {
    const auto options = DebugConsoleOptions::Current()->Options();
    // Limits are compared for Int and Float rows; for actions and the bool row the three numbers
    // are just filled in.
    struct Row {
        const char* name;
        const char* category;
        const char* text;
        Option::Kind kind;
        double min, max, step;
    };
    using K = Option::Kind;
    const Row rows[] = {
        {"GameScene", "シーン遷移", "ゲームシーン", K::Action, 0, 0, 1},
        {"GameClear", "シーン遷移", "ゲームクリア", K::Action, 0, 0, 1},
        {"StageLevel", "ステージ設定", "レベル設定", K::Int, 1, 99, 1},
        {"DescentSpeed", "クレーン設定", "クレーンが降下する速度", K::Float, 1, 10, 0.1},
        {"RiseSpeed", "クレーン設定", "クレーンが上昇する速度", K::Float, 1, 10, 0.1},
        {"OpenAngle", "クレーン設定", "クレーンを開く角度", K::Int, 1, 120, 1},
        {"CloseAngle", "クレーン設定", "クレーンを閉じる角度", K::Int, 1, 120, 1},
        {"OnAdvertisement", "広告表示設定", "表示", K::Action, 0, 0, 1},
        {"OffAdvertisement", "広告表示設定", "非表示", K::Action, 0, 0, 1},
        {"IsFingerShowed", "広告表示設定", "指を表示するか", K::Bool, 0, 1, 1},
    };
    ASSERT_EQ(options.size(), std::size(rows));
    for (size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(options[i].name, rows[i].name);
        EXPECT_EQ(options[i].category, rows[i].category);
        EXPECT_EQ(options[i].displayName, rows[i].text);
        EXPECT_EQ(options[i].kind, rows[i].kind);
        if (rows[i].kind == K::Int || rows[i].kind == K::Float) {
            EXPECT_DOUBLE_EQ(options[i].min, rows[i].min);
            EXPECT_DOUBLE_EQ(options[i].max, rows[i].max);
            EXPECT_DOUBLE_EQ(options[i].step, rows[i].step);
        }
    }
}

TEST_F(DebugConsoleTest, ValueOptionsActOnTheGame) {
    const auto options = DebugConsoleOptions::Current()->Options();
    // The list is made once, yet `get` sees later changes, because the lambdas read the game's
    // objects on each call.
    auto set = [&](const char* name, double v) { Sdk::Console::FindOption(options, name)->set(v); };
    auto get = [&](const char* name) { return Sdk::Console::FindOption(options, name)->get(); };

    // The capture spans the setting of stage 5, so a saveWritten event in it shows that the setter
    // itself wrote the save.
    Engine::Trace::CaptureBegin();
    set("StageLevel", 5);
    EXPECT_EQ(GameManager::Instance()->GetUserSaveData().StageID(), 5);
    EXPECT_EQ(get("StageLevel"), 5);
    bool written = false;
    for (const auto& e : Engine::Trace::CaptureEnd()) written |= e.value("event", "") == "saveWritten";
    EXPECT_TRUE(written);  // at once, not at the next save
    set("StageLevel", 0);  // below the page's range: the lowest stage
    // 0 is clamped to 1 by the setter; the save data would have taken 0 as given.
    EXPECT_EQ(GameManager::Instance()->GetUserSaveData().StageID(), 1);

    set("DescentSpeed", 4.5);
    set("RiseSpeed", 12);
    set("OpenAngle", 45);
    set("CloseAngle", 90);
    set("IsFingerShowed", 1);
    const auto& crane = GameConfig::Instance()->Crane;
    // 4.5 passes through unchanged, as 45 tenths, while the 12 given for RiseSpeed stops at the
    // limit of 10.
    EXPECT_FLOAT_EQ(crane.DescentSpeed, 4.5f);
    EXPECT_FLOAT_EQ(crane.RiseSpeed, 10.0f);
    EXPECT_EQ(crane.OpenAngle, 45);
    EXPECT_EQ(crane.CloseAngle, 90);
    EXPECT_TRUE(GameConfig::Instance()->Ad.IsFingerShowed);
    EXPECT_EQ(get("IsFingerShowed"), 1);
    set("IsFingerShowed", 0);
    EXPECT_FALSE(GameConfig::Instance()->Ad.IsFingerShowed);
}

TEST_F(DebugConsoleTest, AdOptionsSwitchInterstitialsAndTheBanner) {
    AdNetworkManager* ads = AdNetworkManager::Instance();
    ads->Initialize();
    // The banner is shown from the load callback, since there is nothing to show until the load
    // has finished.
    ads->LoadBanner([ads] { ads->ShowBanner(); });
    // Gives the load time to finish. The check two lines down makes sure a banner is really up, as
    // otherwise the later "not visible" would prove nothing.
    harness->Step(40);
    auto* house = Sdk::Ads::HouseAdMediation::Current();
    ASSERT_TRUE(house->IsBannerVisible());
    const auto options = DebugConsoleOptions::Current()->Options();
    Sdk::Console::FindOption(options, "OffAdvertisement")->invoke();
    EXPECT_FALSE(ads->IsAdsShownByDebug);
    EXPECT_FALSE(house->IsBannerVisible());
    // The banner returns without another load call.
    Sdk::Console::FindOption(options, "OnAdvertisement")->invoke();
    EXPECT_TRUE(ads->IsAdsShownByDebug);
    EXPECT_TRUE(house->IsBannerVisible());
}

TEST_F(DebugConsoleTest, SceneOptions) {
    Zelk::BasicConfig::SetDebugModeOverride(true);
    DebugConsole* console = DebugConsole::Init();
    console->ShowPanel("Options");
    const auto options = DebugConsoleOptions::Current()->Options();
    // Without a scene loader or an in-game manager: a warning each, nothing else.
    Engine::Log::ResetCounts();
    Sdk::Console::FindOption(options, "GameScene")->invoke();
    Sdk::Console::FindOption(options, "GameClear")->invoke();
    // One warning comes from each action: no scene loader for the first, no in-game manager for
    // the second.
    EXPECT_EQ(Engine::Log::WarningCount(), 2);
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
    // GameScene does not touch the panel, so it was GameClear that closed it, even with nothing to
    // clear.
    EXPECT_FALSE(console->IsPanelVisible());

    Engine::GameObject::Create("InGameManager")->AddComponent<InGameManager>();
    MainGameModel::Instance()->Initialize();
    // Opened again because the first GameClear hid it; without this the last check would pass
    // whatever the option did.
    console->ShowPanel("Options");
    Sdk::Console::FindOption(options, "GameClear")->invoke();
    EXPECT_EQ(MainGameModel::Instance()->GetGameState(), GameState::Clear);
    EXPECT_FALSE(console->IsPanelVisible());
}

TEST_F(DebugConsoleTest, PropertyChangedRaisesBothNotifications) {
    auto& options = *DebugConsoleOptions::Current();
    std::vector<std::string> seen;
    auto a = options.OptionChanged.Add([&](const std::string& n) { seen.push_back("console:" + n); });
    auto b = options.PropertyChanged.Add([&](const std::string& n) { seen.push_back("property:" + n); });
    options.SetOpenAngle(10);  // setters raise nothing
    options.OnPropertyChanged("OpenAngle");
    // The options object outlives this test while the handlers refer to the local `seen`, so both
    // are removed before it goes away.
    options.OptionChanged.Remove(a);
    options.PropertyChanged.Remove(b);
    // SetOpenAngle added no entry, and the console's notification comes before the general one.
    EXPECT_EQ(seen, (std::vector<std::string>{"console:OpenAngle", "property:OpenAngle"}));
}

}  // namespace
}  // namespace Plume
