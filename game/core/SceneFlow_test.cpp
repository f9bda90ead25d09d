// Start-up and scene changes, frame by frame, over a small assets folder of the test's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Screen.h"
#include "game/core/BaseScene.h"
#include "game/core/GameManager.h"
#include "game/core/RuntimeInitializer.h"
#include "game/core/SceneLoader.h"
#include "game/ui/LoadingView.h"
#include "lib/foundation/save/SaveTestEnvironment.h"
#include "tests/support/EngineHarness.h"

namespace Plume {
namespace {

using Engine::Time;
using nlohmann::json;

// Records what the probe controllers were asked to do and in which frame, so tests can compare the
// order and distance of calls.
struct Calls {
    std::vector<std::pair<std::string, int64_t>> log;
    void Add(std::string what) { log.emplace_back(std::move(what), Time::frameCount()); }
    // Gives the frame of the first matching entry, or -1 if there is none; a repeated call has to
    // be checked through Count.
    int64_t FrameOf(const std::string& what) const {
        for (auto& [w, f] : log)
            if (w == what) return f;
        return -1;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (auto& [w, f] : log) n += w == what;
        return n;
    }
};
// Global because the engine builds the probes from scene data, which gives them no way to reach
// the fixture. SetUp empties it for each test.
Calls calls;

// A controller that reports itself ready at once, or never when `holds` is set.
class ProbeScene : public BaseScene {
    // This type name is what the scene files written in SetUp refer to, so the two must change
    // together.
    ENGINE_TYPE(ProbeScene, BaseScene, "Test.ProbeScene")
public:
    std::string label = "probe";
    bool holds = false;
    void Serialize(Engine::Archive& ar) override {
        BaseScene::Serialize(ar);
        ar.Field("label", label);
        ar.Field("holds", holds);
    }

protected:
    void Initialize(std::function<void()> done) override {
        // The label comes from the scene file, so one class can stand for the boot, main and
        // interface controllers in the log.
        calls.Add(label + ".init");
        // Reports back inside the loader's own call, so without a loading view the end is logged
        // in the same frame as the init.
        if (!holds) done();
    }
    void OnLoadEnded() override { calls.Add(label + ".end"); }
};
ENGINE_REGISTER_TYPE(ProbeScene)

class SceneFlowTest : public Zelk::Testing::SaveTestEnvironment {
protected:
    // Writes a complete default set of files but does not boot, so a test can replace one of them
    // before it calls Boot.
    void SetUp() override {
        SaveTestEnvironment::SetUp();
        calls = {};
        h.WriteAsset("build.json", R"({"scenes": ["Boot", "MainGame", "MainGameUi"]})");
        h.WriteAsset(
            "scenes/Boot.json",
            R"({"objects":[{"name":"ctl","components":[{"type":"Test.ProbeScene","fields":{"label":"boot","holds":true}}]}]})");
        h.WriteAsset(
            "scenes/MainGame.json",
            R"({"objects":[{"name":"ctl","components":[{"type":"Test.ProbeScene","fields":{"label":"main"}}]}]})");
        h.WriteAsset(
            "scenes/MainGameUi.json",
            R"({"objects":[{"name":"ui","components":[{"type":"Test.ProbeScene","fields":{"label":"ui"}}]}]})");
        // Has no controller and a name that is no SceneName, for tests that start outside the
        // game's own scenes.
        h.WriteAsset("scenes/Elsewhere.json", R"({"objects":[]})");
        // Entry 1 stands for MainGame: the loading view is expected for that scene and not for
        // Boot.
        WriteLoader(true, 1.0f, "[1]");
        WriteList(true);
        // The key must equal RuntimeInitializer::Asset_Path, or the list is not found at start-up.
        h.WriteAsset("addressables.json",
                     R"({"ScriptableObject/Common/Initialize Object Data": "data/list.json"})");
        // Capture starts before any test boots, so events of the first frames are included.
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        SaveTestEnvironment::TearDown();
    }
    // Writes the loader template with the given settings. The view is a child that starts
    // inactive, so an active view later means that ShowLoading ran.
    void WriteLoader(bool shouldLoading, float loadingTime, const std::string& list) {
        h.WriteAsset("templates/SceneLoader.json",
                     json{{"object",
                           {{"name", "SceneLoader"},
                            {"components",
                             {{{"type", "Plume.SceneLoader"},
                               {"fields",
                                {{"shouldLoading", shouldLoading},
                                 {"loadingTime", loadingTime},
                                 {"loadingSceneList", json::parse(list)},
                                 {"loadingView",
                                  {{"ref", "SceneLoader/View"}, {"component", "Plume.LoadingView"}}}}}}}},
                            {"children",
                             {{{"name", "View"},
                               {"active", false},
                               {"components", {{{"type", "Plume.LoadingView"}}}}}}}}}}
                         .dump());
    }
    // The entry stays in the list whatever the switch says, which is why a switched-off list still
    // reports a count of 1.
    void WriteList(bool isLoad) {
        h.WriteAsset("data/list.json",
                     json{{"type", "Plume.InitializeObjectData"},
                          {"fields",
                           {{"IsLoad", isLoad},
                            {"InitializeObjectList", {{{"template", "templates/SceneLoader.json"}}}}}}}
                         .dump());
    }
    // Frame of the first captured event of that name (with the field, if given), or -1.
    int64_t EventFrame(const std::string& event, const std::string& key = {}, const json& value = {}) const {
        // An empty key matches on the event name alone; otherwise the field must exist and equal
        // the value.
        for (auto& e : Engine::Trace::Captured())
            if (e["event"] == event && (key.empty() || (e.contains(key) && e[key] == value)))
                return e["frame"];
        return -1;
    }
    // A missing loader or view also reads as inactive, so a false result alone does not prove that
    // the loader exists.
    bool ViewActive() const {
        auto* loader = SceneLoader::Instance();
        return loader && loader->GetLoadingView() && loader->GetLoadingView()->gameObject()->activeSelf();
    }

    Engine::Testing::EngineHarness h;
};

// Pins the start-up timetable: list and copies in frame 1, the request for Boot in frame 2, the
// controller in frame 3.
TEST_F(SceneFlowTest, StartUpRunsFrameByFrameFromTheListToTheBootController) {
    ASSERT_TRUE(h.Boot());
    EXPECT_EQ(SceneLoader::Instance(), nullptr);  // the list is still on its way
    h.Step();                                     // frame 1: the list arrives, its copies are made
    ASSERT_NE(SceneLoader::Instance(), nullptr);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(EventFrame("startupListLoaded", "count", 1), 1);
    EXPECT_EQ(EventFrame("persistentCreated"), 1);
    EXPECT_EQ(EventFrame("gameManagerInitialized", "frameRate", 60), 1);
    EXPECT_EQ(EventFrame("saveLoaded", "created", true), 1);
    EXPECT_TRUE(UserSaveData::IsExist());  // a first run stores the new record at once
    // Runs frames 2 to 4, one more than the sequence needs, so a second boot.init would show in
    // the count below.
    h.Step(3);
    // Frame 2: the manager's first update runs the loader's handler, which reloads Boot through
    // the loader; frame 3: its controller is initialized, one frame after the load.
    EXPECT_EQ(EventFrame("sceneChangeRequested", "scene", "Boot"), 2);
    EXPECT_EQ(calls.FrameOf("boot.init"), 3);
    EXPECT_EQ(calls.Count("boot.init"), 1);
    EXPECT_EQ(calls.Count("boot.end"), 0);  // the boot controller never reports itself loaded
    EXPECT_EQ(SceneLoader::Instance()->CurrentSceneName(), SceneName::Boot);
}

TEST_F(SceneFlowTest, AChangeWithTheLoadingViewKeepsItForTheLoadingTime) {
    ASSERT_TRUE(h.Boot());
    // Four frames let the start-up reload of Boot finish, so the change below is the only one in
    // progress.
    h.Step(4);
    SceneLoader* loader = SceneLoader::Instance();
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(ViewActive());  // Boot is not in the list
    h.Step();
    loader->ChangeScene(SceneName::MainGame);
    // Checked before any further frame: the view has to be up as soon as the change is requested,
    // not when the load lands.
    EXPECT_TRUE(loader->IsLoadingViewRequired());
    EXPECT_TRUE(ViewActive());
    h.Step();  // the load lands at the end of this frame
    h.Step();  // one frame later the controller is initialized and reports back
    const int64_t loaded = EventFrame("sceneLoaded", "scene", "MainGame");
    ASSERT_GT(loaded, 0);
    // The loader waits one frame after the load before it initializes the controller.
    EXPECT_EQ(calls.FrameOf("main.init"), loaded + 1);
    EXPECT_TRUE(ViewActive());
    // 1 s of frames at 1/60 s: hidden and ended together, then never again.
    ASSERT_TRUE(h.StepUntil([] { return calls.Count("main.end") > 0; }, 120));
    EXPECT_FALSE(ViewActive());
    // The wait runs from the controller's report, not from the request: 1 s at 1/60 s a frame is
    // 60 frames, with one frame allowed either way.
    EXPECT_NEAR(static_cast<double>(calls.FrameOf("main.end") - calls.FrameOf("main.init")), 60.0, 1.0);
    h.Step(10);
    EXPECT_EQ(calls.Count("main.end"), 1);
    EXPECT_EQ(calls.Count("main.init"), 1);
}

TEST_F(SceneFlowTest, WithoutTheMasterSwitchTheListIsIgnoredAndTheEndComesAtOnce) {
    // MainGame stays in the list and only the switch is off, so a hidden view here is due to the
    // switch.
    WriteLoader(false, 1.0f, "[1]");
    ASSERT_TRUE(h.Boot());
    h.Step(4);
    SceneLoader::Instance()->ChangeScene(SceneName::MainGame);
    EXPECT_FALSE(ViewActive());
    h.Step(2);
    EXPECT_EQ(calls.Count("main.init"), 1);
    // With no view there is no timer, so init and end share a frame.
    EXPECT_EQ(calls.FrameOf("main.end"), calls.FrameOf("main.init"));
}

TEST_F(SceneFlowTest, AdditiveLoadsDoNotReachTheLoaderAndBackSceneAlternates) {
    ASSERT_TRUE(h.Boot());
    h.Step(4);
    SceneLoader* loader = SceneLoader::Instance();
    loader->ChangeScene(SceneName::MainGame);
    h.Step(2);
    // Goes past the loader on purpose. The interface scene holds a probe too, so a ui.init would
    // mean that the loader was still listening after its own load.
    Engine::SceneManager::LoadScene("MainGameUi", Engine::LoadSceneMode::Additive);
    h.Step(3);
    EXPECT_EQ(calls.Count("ui.init"), 0);
    EXPECT_EQ(calls.Count("main.init"), 1);

    EXPECT_EQ(loader->GetBackSceneData().SceneName, SceneName::Boot);
    // Boot was requested at start-up without data or callback, and the back entry repeats exactly
    // that.
    EXPECT_EQ(loader->GetBackSceneData().SceneData, nullptr);
    EXPECT_FALSE(loader->GetBackSceneData().CallBackOnLoaded);
    loader->BackScene();
    h.Step(2);
    EXPECT_EQ(loader->CurrentSceneName(), SceneName::Boot);
    // The first init came from start-up, the second from going back.
    EXPECT_EQ(calls.Count("boot.init"), 2);
    // Going back stored MainGame as the new back entry, so a second call returns there rather than
    // staying in Boot.
    loader->BackScene();
    h.Step(2);
    EXPECT_EQ(loader->CurrentSceneName(), SceneName::MainGame);
    EXPECT_EQ(calls.Count("main.init"), 2);
}

TEST_F(SceneFlowTest, AnActiveSceneOutsideTheGameCountsAsBoot) {
    ASSERT_TRUE(h.Boot("Elsewhere"));
    h.Step(4);
    ASSERT_NE(SceneLoader::Instance(), nullptr);
    // The name Elsewhere does not parse as a SceneName, so the loader falls back to Boot and
    // requests it in the usual frame.
    EXPECT_EQ(EventFrame("sceneChangeRequested", "scene", "Boot"), 2);
    EXPECT_EQ(calls.Count("boot.init"), 1);
}

TEST_F(SceneFlowTest, ASwitchedOffListCreatesNothingButIsCounted) {
    WriteList(false);
    ASSERT_TRUE(h.Boot());
    h.Step(3);
    // The list did arrive; together with the missing persistentCreated event this separates a
    // switched-off list from a failed load.
    EXPECT_EQ(EventFrame("startupListLoaded", "count", 1), 1);
    EXPECT_EQ(EventFrame("persistentCreated"), -1);
    EXPECT_EQ(SceneLoader::Instance(), nullptr);
}

TEST_F(SceneFlowTest, AMissingListIsLoggedWithItsAddressAndNothingCrashes) {
    // With no addresses the list cannot be resolved, which drives the error branch of the start-up
    // subscription.
    h.WriteAsset("addressables.json", "{}");
    ASSERT_TRUE(h.Boot());
    h.Step(5);
    EXPECT_EQ(SceneLoader::Instance(), nullptr);
    bool named = false;
    // Searches every logged error for the address, so other errors may be present without failing
    // the test.
    for (auto& e : errors) named |= e.find(RuntimeInitializer::Asset_Path) != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(SceneFlowTest, InitializedHandlersRunOnceOnTheNextFrameInOrder) {
    // Without the start-up hooks no loader is created, so no handler of its own sits in the event
    // and triggers a scene change.
    h.SetStartupHooks(false);
    ASSERT_TRUE(h.Boot("Elsewhere"));
    GameManager* manager = GameManager::Instance();
    EXPECT_EQ(GameManager::Instance(), manager);
    h.Step();  // the manager starts: its pump runs from this frame on
    std::vector<std::string> order;
    manager->InitializedEvent().Add([&] {
        order.push_back("a@" + std::to_string(Time::frameCount()));
        // Added while the handlers run: cleared with them, never run.
        manager->InitializedEvent().Add([&] { order.push_back("late"); });
    });
    manager->InitializedEvent().Add([&] { order.push_back("b@" + std::to_string(Time::frameCount())); });
    // The handlers are added after this frame's update, so the next frame is the earliest they can
    // run.
    const int64_t next = Time::frameCount() + 1;
    h.Step(3);
    // Three frames were stepped, so this also shows that neither handler ran twice and that the
    // late one never ran.
    EXPECT_EQ(order, (std::vector<std::string>{"a@" + std::to_string(next), "b@" + std::to_string(next)}));
}

TEST_F(SceneFlowTest, TheLongerScreenSideIsCappedAt1920) {
    h.SetStartupHooks(false);
    ASSERT_TRUE(h.Boot("Elsewhere"));
    struct Case {
        int w, h, ew, eh;
    };
    // A longer side over 1920 becomes 1920 and the other side shrinks with it: 1080 * 1920 / 2400
    // = 864, and 1170 * 1920 / 2532 = 887.2, expected as 887. The landscape 2400x1080 expects 863,
    // so the cases pin the rounding of each orientation too. Sizes already within the limit stay
    // as they are.
    for (Case c : {Case{1080, 2400, 864, 1920}, Case{2400, 1080, 1920, 863}, Case{1080, 1920, 1080, 1920},
                   Case{2532, 1170, 1920, 887}, Case{1334, 750, 1334, 750}}) {
        Engine::Screen::SetResolution(c.w, c.h, false);
        GameManager::Instance()->SetScreenResolution();
        EXPECT_EQ(Engine::Screen::width(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(Engine::Screen::height(), c.eh) << c.w << "x" << c.h;
    }
    // The resolution is shared by the whole process and would otherwise carry over into later
    // tests.
    Engine::Screen::Reset();
}

TEST_F(SceneFlowTest, TheReachedStageIsStoredAtOnceAndReadBackAfterARestart) {
    h.SetStartupHooks(false);
    ASSERT_TRUE(h.Boot("Elsewhere"));
    GameManager::Instance()->SaveStageID(7);
    // No frame is stepped between saving and restarting, so the stage cannot depend on a later
    // update to reach storage.
    Restart();
    EXPECT_EQ(UserSaveData::Load().StageID(), 7);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Plume
