// The attempt's state machine over the shipped game, stepped at 1/60 s.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/AssetPath.h"
#include "game/core/GameModel.h"
#include "game/play/Crane.h"
#include "game/play/Hole.h"
#include "game/play/PlayTestSupport.h"
#include "game/play/Prize.h"
#include "game/ui/MainGameUiScene.h"

namespace Plume {
namespace {

using nlohmann::json;

// Stage ids are padded to two digits and longer ones keep their length, so 1 gives _01 and 100
// gives _100. The aspect limits are 1334 / 750 and 1624 / 750 + 0.001, compared with float
// tolerance because they are computed in single precision.
TEST(AssetPathTest, AddressesAndScreenLimits) {
    EXPECT_EQ(AssetPath::ScriptableObject::StageDataByID(1), "ScriptableObject/StageData/StageData_01");
    EXPECT_EQ(AssetPath::ScriptableObject::StageDataByID(12), "ScriptableObject/StageData/StageData_12");
    EXPECT_EQ(AssetPath::ScriptableObject::StageDataByID(100), "ScriptableObject/StageData/StageData_100");
    EXPECT_EQ(AssetPath::ScriptableObject::StageCountData(), "ScriptableObject/StageData/StageCountData");
    EXPECT_EQ(AssetPath::Sound::SE("Clear"), "Sound/SE/Clear");
    EXPECT_FLOAT_EQ(GameModel::MaxAspectRate(), 2.1663332f);
    EXPECT_FLOAT_EQ(GameModel::IdealAspectRate(), 1.7786666f);
}

// Checks the state guard case by case: a failure blocks a later clear and a clear blocks a later
// hazard, while the remaining listed moves are accepted.
TEST(MainGameModelTest, TheGuardRefusesOnlyClearAfterFailureAndHazardAfterClear) {
    struct Case {
        GameState from, to;
        bool taken;
    };
    const Case cases[] = {
        {GameState::GameOver, GameState::Clear, false},
        {GameState::DelayGameOver, GameState::Clear, false},
        {GameState::Clear, GameState::DelayGameOver, false},
        {GameState::InterstatialCompleted, GameState::DelayGameOver, false},
        {GameState::StopCrane, GameState::Clear, true},
        {GameState::Draw, GameState::DelayGameOver, true},
        {GameState::Clear, GameState::GameOver, true},
        {GameState::DelayGameOver, GameState::GameOver, true},
        {GameState::Draw, GameState::Draw, true},
    };
    MainGameModel* model = MainGameModel::Instance();
    Engine::Trace::CaptureBegin();
    for (const Case& c : cases) {
        model->Initialize();
        model->SetGameState(c.from);
        // Read after the first set, so the events of reaching c.from are not counted as the trace
        // of the move under test.
        const size_t before = Engine::Trace::Captured().size();
        EXPECT_EQ(model->SetGameState(c.to), c.taken) << ToString(c.from) << " -> " << ToString(c.to);
        EXPECT_EQ(model->GetGameState(), c.taken ? c.to : c.from);
        // A value equal to the current one is taken but not traced.
        const bool traced = Engine::Trace::Captured().size() > before;
        EXPECT_EQ(traced, c.taken && c.from != c.to);
    }
    Engine::Trace::CaptureEnd();
    // The model is shared by the process, so the last case's state is not left to later tests.
    model->Initialize();
}

// Adds to PlayFixture the actions and trace queries these tests share; results are read mostly
// from captured trace events. The asset folder is a parameter so that a derived fixture can supply
// its own.
class InGameManagerTest : public Testing::PlayFixture {
protected:
    explicit InGameManagerTest(std::string assets = Engine::Testing::EngineHarness::ShippedAssets())
        : PlayFixture(std::move(assets)) {}
    void SetUp() override {
        PlayFixture::SetUp();
        // Application state such as a quit request is process-wide, so it is reset before and
        // after each test.
        Engine::Application::Reset();
    }
    void TearDown() override {
        Engine::Application::Reset();
        PlayFixture::TearDown();
    }
    double EventTime(const json& e) const { return e["time"].get<double>(); }
    // The failed attempt's cue: its effect played since the last game over (or the start), before
    // the next one.
    int MissesBeforeEachGameOver() const {
        // Counts the game overs that had at least one Miss since the previous one: Miss, Miss,
        // gameOver, gameOver gives 1, as the second has none of its own.
        int misses = 0, covered = 0;
        for (auto& e : Engine::Trace::Captured()) {
            if (e["event"] == "soundPlayed" && e["name"] == "Miss") ++misses;
            if (e["event"] == "gameOver") {
                if (misses > 0) ++covered;
                misses = 0;
            }
        }
        return covered;
    }
    int MissCount() const {
        int n = 0;
        for (auto& e : Engine::Trace::Captured()) n += e["event"] == "soundPlayed" && e["name"] == "Miss";
        return n;
    }
    // Sets a state as another room would, and returns the time it was set at.
    double Set(GameState s) {
        // The result is dropped, so a refused change goes unnoticed here; a test that expects a
        // refusal calls the model directly.
        MainGameModel::Instance()->SetGameState(s);
        return Engine::Time::unscaledTime();
    }
    Engine::Rigidbody* PrizeBody() const {
        Prize* p = Engine::SceneManager::FindObjectOfType<Prize>();
        // Null while the scene has no prize, so a caller that steps across a reload has to check.
        return p ? p->PrizeRigidBody() : nullptr;
    }
    // After a clear: the bot closes the interstitial, then the next-stage button is pressed once shown.
    void PressNextAfterTheAd() {
        // Autoplay is on just for the ad and off before the tap, so the next-stage press is the
        // test's own. An ASSERT that fails in this helper returns from the helper alone, and the
        // calling test goes on.
        LaunchOptions::Current().autoplay = true;
        ASSERT_TRUE(StepUntilState(GameState::InterstatialCompleted, 900));
        LaunchOptions::Current().autoplay = false;
        MainGameUiScene* ui = MainGameUiScene::Instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(h.StepUntil([&] { return ui->IsNextButtonShown(); }, 400));
        TapScreen(ui->NextButtonScreenCenter());
    }
    void PressRetry() {
        MainGameUiScene* ui = MainGameUiScene::Instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(WaitLoadingHidden());
        TapScreen(ui->RetryButtonScreenCenter());
    }
};

TEST_F(InGameManagerTest, AFreshPlayerSeesTitleThenTutorialAndThePressIntoDrawDrawsNothing) {
    ASSERT_TRUE(BootToStage());
    json built = Last("stageBuilt");
    EXPECT_EQ(built["stage"], 1);
    EXPECT_EQ(built["saved"], 1);
    EXPECT_EQ(built["random"], false);
    h.Step();
    EXPECT_EQ(State(), GameState::Title);
    // The tap's press comes before its release, and the tutorial starts waiting for a press on
    // that release, so one tap moves a single state on.
    TapScreen({100, 100});
    EXPECT_EQ(State(), GameState::Tutorial);
    // Pressed right on the left hinge: the press only leaves the tutorial.
    InGameManager* m = Manager();
    ASSERT_NE(m, nullptr);
    Engine::Transform* hinge = m->crane->armRootL.get();
    ASSERT_NE(hinge, nullptr);
    const Engine::Vector2 at = Screen({hinge->position().x, hinge->position().y});
    Engine::Input::InjectPress(0, at);
    h.Step(2);
    EXPECT_EQ(State(), GameState::Draw);
    // The finger is still down from the press that left the tutorial and now moves 2 units below
    // the hinge; the count of 0 at the end shows that drawing does not take over a press begun
    // earlier.
    Engine::Input::InjectMove(0, Screen({hinge->position().x, hinge->position().y - 2}));
    h.Step(5);
    Engine::Input::InjectRelease(0, at);
    h.Step(2);
    EXPECT_EQ(Count("strokeStarted"), 0);
}

TEST_F(InGameManagerTest, StopCraneEndsAfterOneAndAHalfSecondsAtRestOrThreeAndAHalfWhileMoving) {
    // Any saved stage other than 1 skips title and tutorial, so the attempt opens in Draw.
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    h.Step(60);  // the prize settles and sleeps
    ASSERT_NE(PrizeBody(), nullptr);
    double t0 = Set(GameState::StopCrane);
    ASSERT_TRUE(StepUntilCount("gameOver", 1, 400));
    json over = Last("gameOver");
    EXPECT_EQ(over["reason"], "rest");
    // Two and a half frames of slack, about 0.042 s, because the game advances in whole frame
    // steps.
    EXPECT_NEAR(EventTime(over) - t0, 1.5, 2.5 / 60);
    EXPECT_EQ(MainGameModel::Instance()->RetryStageID(), 2);

    ASSERT_TRUE(StepUntilCount("stageBuilt", 2));
    EXPECT_EQ(Last("stageBuilt")["stage"], 2);
    EXPECT_EQ(Saved(), 2);
    h.Step(30);
    t0 = Set(GameState::StopCrane);
    ASSERT_TRUE(h.StepUntil(
        [&] {
            // Waking the body on each poll keeps the look at 1.5 s from finding it asleep, which
            // leaves the timeout to end the attempt.
            if (auto* rb = PrizeBody()) rb->WakeUp();
            return Count("gameOver") >= 2;
        },
        400));
    over = Last("gameOver");
    EXPECT_EQ(over["reason"], "timeout");
    EXPECT_NEAR(EventTime(over) - t0, 3.5, 2.5 / 60);
    // Both failures showed their miss in the wait, the timings unchanged.
    EXPECT_EQ(MissesBeforeEachGameOver(), 2);
}

// A prize that reaches the goal in the stop's first beat is no miss; the clear's burst starts at
// the goal.
TEST_F(InGameManagerTest, AClearSoonAfterTheStopShowsNoMissAndBurstsFromTheGoal) {
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    h.Step(60);
    Set(GameState::StopCrane);
    // 20 steps are a third of a second, before the 1.5 s look at the prize; the clear then cancels
    // both stop timers. The 40 steps that follow, about 0.67 s, pass the 0.5 s mark at which the
    // burst is switched on.
    h.Step(20);
    Set(GameState::Clear);
    h.Step(40);
    // The burst rises from the goal's mouth, where the prize went in.
    InGameManager* m = Manager();
    ASSERT_NE(m, nullptr);
    Engine::GameObject* fx = m->clearEffectObj.get();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeSelf());
    Hole* hole = Engine::SceneManager::FindObjectOfType<Hole>();
    ASSERT_NE(hole, nullptr);
    EXPECT_NEAR(fx->transform()->position().x, hole->transform()->position().x, 0.01);
    EXPECT_GT(fx->transform()->position().y, hole->transform()->position().y);
    // Together with the 40 steps above this reaches 5 s after the clear, later than either stop
    // timer would have fired.
    h.Step(260);
    EXPECT_EQ(MissCount(), 0);
    MainGameUiScene* ui = MainGameUiScene::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->CurrentLayout().missCue.width, 0);
}

TEST_F(InGameManagerTest, AHazardFailsThreeSecondsLaterAndNoClearUndoesIt) {
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    h.Step(2);
    const double t0 = Set(GameState::DelayGameOver);
    h.Step(30);
    // Refused by the guard half a second into the hazard, which is also why no cleared event
    // follows.
    EXPECT_FALSE(MainGameModel::Instance()->SetGameState(GameState::Clear));
    // A later change of state does not cancel the hazard's timer.
    ASSERT_TRUE(StepUntilCount("gameOver", 1, 400));
    json over = Last("gameOver");
    EXPECT_EQ(over["reason"], "barrier");
    EXPECT_NEAR(EventTime(over) - t0, 3.0, 2.5 / 60);
    EXPECT_EQ(Count("cleared"), 0);
    EXPECT_EQ(MissesBeforeEachGameOver(), 1);
}

TEST_F(InGameManagerTest, AClearDuringTheStopWaitCancelsTheGameOverAndTheNextPressSavesOneMore) {
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    h.Step(2);
    Set(GameState::StopCrane);
    // Half a second in, both stop timers are still pending when the clear comes.
    h.Step(30);
    const double t0 = Set(GameState::Clear);
    h.Step(2);
    json cleared = Last("cleared");
    EXPECT_EQ(cleared["stage"], 2);
    EXPECT_EQ(cleared["saved"], 2);
    // Before 4 s the next button is not shown; then the interstitial step is skipped (stage 2 < 3).
    ASSERT_TRUE(StepUntilState(GameState::InterstatialCompleted, 400));
    ASSERT_TRUE(WaitLoadingHidden());
    EXPECT_NEAR(Engine::Time::unscaledTime() - t0, 4.0, 3.0 / 60);
    // About 3.3 s more, so over 7 s have passed since the clear; a surviving 1.5 s or 3.5 s timer
    // would have shown up as a gameOver.
    h.Step(200);
    EXPECT_EQ(Count("gameOver"), 0);
    MainGameUiScene* ui = MainGameUiScene::Instance();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(h.StepUntil([&] { return ui->IsNextButtonShown(); }, 200));
    TapScreen(ui->NextButtonScreenCenter());
    EXPECT_EQ(Saved(), 3);
    EXPECT_EQ(MainGameModel::Instance()->RetryStageID(), 0);
    ASSERT_TRUE(StepUntilCount("stageBuilt", 2));
    EXPECT_EQ(Last("stageBuilt")["stage"], 3);
    EXPECT_EQ(InGameManager::EndedAttemptCount(), 1);
}

TEST_F(InGameManagerTest, AnInterstitialIsAskedForOnlyFromTheAdStartStageOn) {
    // 2 and 3 sit on either side of the ad start stage. Both end in InterstatialCompleted, so the
    // trace is what tells whether an ad was asked for.
    for (int saved : {2, 3}) {
        SCOPED_TRACE(saved);
        Reboot();
        SetSaved(saved);
        ASSERT_TRUE(BootToStage());
        h.Step(2);
        Manager()->GameClearByDebug();  // straight from drawing, as the debug console does
        EXPECT_EQ(State(), GameState::Clear);
        LaunchOptions::Current().autoplay = true;  // the bot closes the interstitial
        ASSERT_TRUE(StepUntilState(GameState::InterstatialCompleted, 900));
        LaunchOptions::Current().autoplay = false;
        int asked = 0;
        for (auto& e : Engine::Trace::Captured())
            asked += e["event"] == "adEvent" && e["format"] == "interstitial" && e["what"] == "showRequested";
        EXPECT_EQ(asked, saved >= 3 ? 1 : 0);
        EXPECT_EQ(Last("cleared")["saved"], saved);
    }
}

// Between the clear screen (2 s after the clear) and the next-stage button, the retry button still
// works: the same stage again, the clear not counted.
TEST_F(InGameManagerTest, RetryAfterAClearWorksUntilTheNextStageButtonShows) {
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    ASSERT_TRUE(WaitLoadingHidden());
    Manager()->GameClearByDebug();
    h.Step(150);  // 2.5 s: the clear screen is up, the next-stage button not yet
    MainGameUiScene* ui = MainGameUiScene::Instance();
    ASSERT_NE(ui, nullptr);
    ASSERT_FALSE(ui->IsNextButtonShown());
    TapScreen(ui->RetryButtonScreenCenter());
    ASSERT_EQ(Count("gameOver"), 1);
    EXPECT_EQ(Last("gameOver")["reason"], "retry");
    ASSERT_TRUE(StepUntilCount("stageBuilt", 2));
    // The retry does not pass through NextStage, where the saved stage is advanced, so the same
    // stage comes back.
    EXPECT_EQ(Last("stageBuilt")["stage"], 2);
    EXPECT_EQ(Saved(), 2);
}

// The highest stage an int can count to stays the saved stage after one more clear.
TEST_F(InGameManagerTest, ClearingAtTheHighestStageKeepsIt) {
    SetSaved(UserSaveData::MaxStageID);
    ASSERT_TRUE(BootToStage());
    h.Step(2);
    Manager()->GameClearByDebug();
    // NextStage keeps the maximum here instead of adding 1, which would overflow the int.
    PressNextAfterTheAd();
    EXPECT_EQ(Saved(), UserSaveData::MaxStageID);
}

TEST_F(InGameManagerTest, PastTheLastStageADrawnStageIsRetriedUntilCleared) {
    SetSaved(500);
    ASSERT_TRUE(BootToStage());
    json built = Last("stageBuilt");
    const int stage = built["stage"];
    EXPECT_EQ(built["random"], true);
    EXPECT_EQ(built["saved"], 500);
    EXPECT_GE(stage, 1);
    auto count = Engine::AssetDatabase::ReadJson("data/stages/StageCountData.json");
    ASSERT_TRUE(count);
    // The upper bound is read from the shipped data, so the test holds when stages are added, as
    // long as there are fewer than 500.
    EXPECT_LE(stage, (*count)["fields"]["StageDataCount"].get<int>());
    h.Step(5);
    PressRetry();
    EXPECT_EQ(Last("gameOver")["reason"], "retry");
    ASSERT_TRUE(StepUntilCount("stageBuilt", 2));
    // GameOver stored the drawn id, and the new attempt reuses it instead of drawing again.
    EXPECT_EQ(Last("stageBuilt")["stage"], stage);
    EXPECT_EQ(Last("stageBuilt")["random"], true);
    EXPECT_EQ(Saved(), 500);
    // Cleared at last: one more is saved, and the next stage is drawn afresh.
    ASSERT_TRUE(WaitLoadingHidden());
    Manager()->GameClearByDebug();
    h.Step(2);
    EXPECT_EQ(Last("cleared")["stage"], stage);
    PressNextAfterTheAd();
    EXPECT_EQ(Saved(), 501);
    ASSERT_TRUE(StepUntilCount("stageBuilt", 3));
    EXPECT_EQ(Last("stageBuilt")["saved"], 501);
    // The stage number itself is not compared, because a fresh draw may land on the same one.
    EXPECT_EQ(Last("stageBuilt")["random"], true);
}

TEST_F(InGameManagerTest, TheProcessQuitsOnceTheAttemptLimitHasEnded) {
    SetSaved(2);
    LaunchOptions::Current().stageLimit = 2;
    ASSERT_TRUE(BootToStage());
    h.Step(5);
    PressRetry();
    // One ended attempt is below the limit of 2; the second press reaches it, and EndAttempt asks
    // for the quit.
    EXPECT_FALSE(Engine::Application::QuitRequested());
    ASSERT_TRUE(StepUntilCount("stageBuilt", 2));
    h.Step(5);
    PressRetry();
    EXPECT_EQ(InGameManager::EndedAttemptCount(), 2);
    EXPECT_TRUE(Engine::Application::QuitRequested());
}

// Shipped assets copied to a scratch folder, so a test can break them.
class MissingDataTest : public InGameManagerTest {
protected:
    // The process id and a serial number give each fixture its own folder, so parallel runs do not
    // collide; leftovers under the same name are removed first.
    static std::string Copy() {
        static int serial = 0;
        auto dir = std::filesystem::temp_directory_path() /
                   ("plume-play-assets-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(dir);
        std::filesystem::copy(Engine::Testing::EngineHarness::ShippedAssets(), dir,
                              std::filesystem::copy_options::recursive);
        return dir.string();
    }
    // The base is constructed first and receives the copy's path, so copyDir can then be read back
    // from the harness.
    MissingDataTest() : InGameManagerTest(Copy()), copyDir(h.AssetsRoot()) {}
    ~MissingDataTest() override { std::filesystem::remove_all(copyDir); }
    void Remove(const std::string& relative) {
        std::filesystem::remove(std::filesystem::path(copyDir) / relative);
    }
    void Write(const std::string& relative, const std::string& text) { h.WriteAsset(relative, text); }
    bool ErrorMentions(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::string copyDir;
};

TEST_F(MissingDataTest, AStageWithoutDataFallsBackToADrawnAuthoredStage) {
    Remove("data/stages/StageData_02.json");
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    json built = Last("stageBuilt");
    // OnStageDataFailed steps away from the id that just failed, so the first substitute is never
    // 2.
    EXPECT_NE(built["stage"], 2);
    EXPECT_EQ(built["random"], true);
    EXPECT_TRUE(ErrorMentions("stage 2 could not be loaded"));
}

TEST_F(MissingDataTest, WithNoStageDataAtAllTheRetryButtonStillEndsTheAttempt) {
    // Removing a file that does not exist is no error in std::filesystem, so 40 may exceed the
    // number of stages shipped.
    for (int i = 1; i <= 40; ++i) Remove(fmt::format("data/stages/StageData_{:02d}.json", i));
    SetSaved(2);
    ASSERT_TRUE(h.Boot());
    // No stage gets built here, so the wait is for the message logged after the fourth failed
    // load.
    ASSERT_TRUE(h.StepUntil([&] { return ErrorMentions("no stage data could be loaded"); }, 600));
    EXPECT_EQ(Count("stageBuilt"), 0);
    PressRetry();
    EXPECT_EQ(Last("gameOver")["reason"], "retry");
    EXPECT_EQ(InGameManager::EndedAttemptCount(), 1);
}

TEST_F(MissingDataTest, AStageCountBelowOneIsLoggedAndTakenAsOne) {
    // A count of 0 becomes 1; the saved stage 4 is above it, so a stage is drawn from the range 1
    // to 1.
    Write("data/stages/StageCountData.json",
          R"({"type": "Plume.StageCountData", "fields": {"StageDataCount": 0}})");
    SetSaved(4);
    ASSERT_TRUE(BootToStage());
    EXPECT_EQ(Last("stageBuilt")["stage"], 1);
    EXPECT_EQ(Last("stageBuilt")["random"], true);
    EXPECT_TRUE(ErrorMentions("StageDataCount is 0"));
}

}  // namespace
}  // namespace Plume
