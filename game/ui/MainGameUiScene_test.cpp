/*
 * Steps the in-game interface frame by frame and checks what it shows, where it sits and which
 * taps it takes. The fixture loads the interface scene, creates a camera and hands it to
 * Initialize; the scene tests then push states through MainGameModel and read the outcome from ui.
 * Time is counted in frames, 60 to the second. The plain TEST cases check the arithmetic behind
 * the progress row, the world framing and the progress bar without loading that scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/core/MainGameModel.h"
#include "game/ui/ClearProgress.h"
#include "game/ui/MainGameUiScene.h"
#include "game/ui/ProgressUI.h"
#include "game/ui/UiTestSupport.h"
#include "game/ui/WorldFraming.h"

using namespace Plume;
using Engine::Rx::Unit;

namespace {
class MainGameUiTest : public Testing::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Boot();
    }
    // Initialize can only be called once the loaded scene has produced the MainGameUiScene
    // instance. The camera stands at z = -10, which is the depth of 10 the touch test uses to
    // reach the z = 0 plane. The function returns void because the ASSERT macros need that.
    void Boot() {
        MainGameModel::Instance()->Initialize();
        ASSERT_TRUE(h.Boot("MainGameUi"));
        GameObject* cam = Engine::GameObject::Create("Main Camera");
        cam->transform()->setPosition({0, 1, -10});
        camera = cam->AddComponent<Engine::Camera>();
        camera->orthographicSize = 6;
        ui = MainGameUiScene::Instance();
        ASSERT_NE(ui, nullptr);
        ui->Initialize(camera);
        h.Step();
    }
    // Sets the state and runs one frame so the interface can react. Frame counts after a Set have
    // to include that frame: Set followed by Step(59) makes 60 frames, or 1 s.
    void Set(GameState s) {
        MainGameModel::Instance()->SetGameState(s);
        h.Step();
    }
    // A null piece counts as hidden, and so does one under an inactive parent, even if its own
    // flag is on.
    bool Active(Engine::Component* c) const { return c && c->gameObject()->activeInHierarchy(); }
    using GameObject = Engine::GameObject;
    Engine::Camera* camera = nullptr;
    MainGameUiScene* ui = nullptr;
};
}  // namespace

TEST_F(MainGameUiTest, PiecesFollowTheStateThroughAStage) {
    EXPECT_EQ(ui->stageLevelText->text, "LEVEL 1");
    EXPECT_TRUE(Active(ui->stageLevelText.get()));
    Set(GameState::Title);
    EXPECT_FALSE(Active(ui->retryButton.get()));
    EXPECT_TRUE(Active(ui->titleUI.get()));
    Set(GameState::Tutorial);
    EXPECT_FALSE(Active(ui->titleUI.get()));
    EXPECT_TRUE(Active(ui->tutorialUI.get()));
    EXPECT_EQ(ui->tutorialUI->animator->CurrentStateName(), "TutorialUI");
    // Checked by its own flag below, because the tutorial around it is switched on and off
    // separately.
    auto* message = ui->tutorialUI->hideObjects.at(0).get();
    EXPECT_TRUE(message->activeSelf());
    Set(GameState::Draw);
    EXPECT_TRUE(Active(ui->retryButton.get()));
    EXPECT_EQ(ui->tutorialUI->animator->CurrentStateName(), "Drawing");
    EXPECT_FALSE(message->activeSelf());
    EXPECT_TRUE(Active(ui->tutorialUI.get())) << "the tutorial stays until the crane moves";
    Set(GameState::MoveCrane);
    EXPECT_FALSE(Active(ui->tutorialUI.get()));
    EXPECT_TRUE(message->activeSelf()) << "hiding restarts the intro objects too";
    Set(GameState::StopCrane);
    EXPECT_TRUE(Active(ui->gameOverImage.get()));
    // Clear, then another state at once: the panel still comes 2 s after Clear, the overlay goes.
    Set(GameState::Clear);
    Set(GameState::InterstatialCompleted);
    EXPECT_FALSE(Active(ui->gameClearUI.get()));
    EXPECT_TRUE(Active(ui->gameOverImage.get())) << "the overlay stays until the clear step";
    // Clear's frame, the next state's frame and these 118 make 120, at which the panel is still
    // hidden; two more bring it in. The delay has to survive the state change in between, unlike
    // the overlay's count-up.
    h.Step(118);
    EXPECT_FALSE(Active(ui->gameClearUI.get()));
    h.Step(2);
    EXPECT_TRUE(Active(ui->gameClearUI.get()));
    EXPECT_FALSE(Active(ui->gameOverImage.get()));
    EXPECT_TRUE(ui->IsNextButtonShown()) << "shown at InterstatialCompleted, under the panel";
}

TEST_F(MainGameUiTest, TheNextButtonShowsOnlyAfterTheInterstitialAndTakesOneTap) {
    Set(GameState::Draw);
    Set(GameState::Clear);
    // Past the panel's 2 s (120 frames), so the panel is open and only the button is still held
    // back.
    h.Step(125);
    EXPECT_TRUE(Active(ui->gameClearUI.get()));
    EXPECT_FALSE(ui->IsNextButtonShown());
    int next = 0;
    auto sub = ui->OnNextButtonClickedAsObservable().Subscribe([&](Unit) { ++next; });
    // Read while the button is hidden, so that the tap lands where it would be.
    Engine::Vector2 hidden = ui->NextButtonScreenCenter();
    Tap(hidden);
    EXPECT_EQ(next, 0) << "a hidden button takes no tap";
    Set(GameState::InterstatialCompleted);
    ASSERT_TRUE(ui->IsNextButtonShown());
    Engine::Vector2 c = ui->NextButtonScreenCenter();
    EXPECT_NEAR(c.x, 667, 1);
    // The second tap follows at once and must add nothing, or one cleared stage would ask for the
    // next one twice.
    Tap(c);
    Tap(c);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(Traced("buttonClicked", "name", "NextButton"), 1);
}

TEST_F(MainGameUiTest, RetryTapsWithinThirtyFramesCountOnce) {
    Set(GameState::Draw);
    std::vector<long long> frames;
    auto sub = ui->OnRetryButtonClickedAsObservable().Subscribe(
        [&](Unit) { frames.push_back(Engine::Time::frameCount()); });
    // With the origin at the bottom left, these bounds put the button in the upper right of the
    // screen.
    Engine::Vector2 c = ui->RetryButtonScreenCenter();
    EXPECT_GT(c.x, 1100);
    EXPECT_GT(c.y, 550);
    for (int i = 0; i < 10; ++i) Tap(c);  // 20 frames of tapping
    EXPECT_EQ(frames.size(), 1u);
    // A tap takes two frames, so ten taps and these 12 frames put the next tap 32 frames after the
    // first, just outside the thirty-frame window.
    h.Step(12);
    Tap(c);
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(Traced("buttonClicked", "name", "RetryButton"), 2) << "dropped taps are not traced";
    // Disabled, the cover swallows the tap.
    ui->retryButton->SetEnabled(false);
    // Waits out the thirty-frame window first, so that a missing click can only come from the
    // disabled button and not from the limit on repeated taps.
    h.Step(40);
    Tap(c);
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(MainGameUiTest, TheOverlayCountUpStopsAtTheNextState) {
    Set(GameState::StopCrane);
    h.Step(30);  // well inside its 4 s
    // The count-up and the watch for the miss are what the state group holds; a new state empties it.
    EXPECT_EQ(ui->StateSubscriptionCount(), 2u);
    // Emptying the group stops the count but hides nothing, which is why the overlay is still
    // expected in GameOver and DelayGameOver.
    Set(GameState::GameOver);
    EXPECT_EQ(ui->StateSubscriptionCount(), 0u);
    EXPECT_TRUE(Active(ui->gameOverImage.get()));
    Set(GameState::DelayGameOver);
    EXPECT_TRUE(Active(ui->gameOverImage.get()));
}

// The overlay comes in with its count: hardly there while a prize may still roll in, half way at
// 2 s, whole at 4 s; a state change stops it where it is.
TEST_F(MainGameUiTest, TheOverlayFadesInOverItsFourSeconds) {
    // Read before the first StopCrane, because the fade writes to this same alpha.
    const float full = ui->gameOverImage->color.a;
    ASSERT_GT(full, 0);
    Set(GameState::StopCrane);
    EXPECT_LT(ui->OverlayShare(), 0.01f);
    // A straight-line fade would stand at 0.25 after one of its four seconds, so the bound of 0.2
    // also proves the slow start.
    h.Step(59);  // 1 s
    EXPECT_LT(ui->OverlayShare(), 0.2f) << "a prize still rolling does not read as a loss";
    h.Step(60);
    EXPECT_NEAR(ui->OverlayShare(), 0.5f, 0.03f);
    // 1 + 59 + 60 + 125 = 245 frames, just past the 240 of the whole fade, so the share must have
    // stopped at exactly 1.
    h.Step(125);
    EXPECT_FLOAT_EQ(ui->OverlayShare(), 1);
    EXPECT_FLOAT_EQ(ui->gameOverImage->color.a, full) << "the colour the scene gave it";
    // A second attempt's overlay starts clear again; a new state holds it where it is.
    Set(GameState::Draw);
    Set(GameState::StopCrane);
    // 91 frames, about 1.5 s: the fade is under way but far from done, so if it kept running after
    // GameOver the share would change in the 60 frames that follow.
    h.Step(90);
    const float held = ui->OverlayShare();
    EXPECT_GT(held, 0.2f);
    Set(GameState::GameOver);
    h.Step(60);
    EXPECT_FLOAT_EQ(ui->OverlayShare(), held);
}

// The tutorial's hand tells what a touch does: a tap while the tutorial is up (the next touch
// only closes it), then a stroke from the hinge in Draw until the player's own next touch; the
// tap that closed the tutorial, still held when Draw comes, does not count.
TEST_F(MainGameUiTest, TheTutorialHandTapsThenShowsAStrokeUntilThePlayerTouches) {
    auto* hand = ui->tutorialUI->transform()->Find("Hand")->gameObject()->GetComponent<TutorialHand>();
    ASSERT_NE(hand, nullptr);
    Set(GameState::Tutorial);
    h.Step();
    EXPECT_EQ(hand->CurrentGesture(), TutorialHand::Gesture::Tap);
    float ring = 0;
    // The ring comes and goes, so the strongest outline over 80 frames is kept; a single frame
    // could fall where it is faint.
    for (int i = 0; i < 80; ++i) {
        h.Step();
        ring = std::max(ring, hand->ripple->outlineColor.a);
    }
    EXPECT_GT(ring, 0.3f) << "the tap spreads its ring";
    // Pressed before Draw is set, so the finger is already down in Draw's first frame.
    Engine::Input::InjectPress(0, {400, 300});
    Set(GameState::Draw);
    h.Step(5);
    EXPECT_EQ(hand->CurrentGesture(), TutorialHand::Gesture::Stroke) << "the closing tap is still down";
    EXPECT_FLOAT_EQ(hand->ripple->outlineColor.a, 0);
    Engine::Input::InjectRelease(0, {400, 300});
    // A second without a finger: letting go of the old touch must not end the stroke, only a fresh
    // press may.
    h.Step(60);
    EXPECT_EQ(hand->CurrentGesture(), TutorialHand::Gesture::Stroke);
    EXPECT_TRUE(hand->trail->gameObject()->activeSelf()) << "the stroke leaves its line";
    Engine::Input::InjectPress(0, {400, 300});
    h.Step();
    EXPECT_EQ(hand->CurrentGesture(), TutorialHand::Gesture::Gone);
    h.Step(15);
    EXPECT_FLOAT_EQ(hand->transform()->localScale().x, 0) << "shrunk away";
    Engine::Input::InjectRelease(0, {400, 300});
    h.Step(30);
    EXPECT_EQ(hand->CurrentGesture(), TutorialHand::Gesture::Gone) << "and it stays away";
}

TEST(ClearProgressMaths, TheLineAndThePipOfAStage) {
    struct Case {
        int stage, total, pips;
        const char* line;
        int shown, pip;
    };
    // Pips are numbered from 0, so stage 40 of 40 is pip 39. When there are more stages than pips
    // they share them: stage 51 of 100 on 50 pips gives (51 - 1) * 50 / 100 = 25. A stage past the
    // total gives the number of shown pips, one beyond the last index, and -1 stands for no pip at
    // all.
    const Case cases[] = {
        {1, 40, 50, "STAGE 1 / 40", 40, 0},
        {40, 40, 50, "STAGE 40 / 40", 40, 39},
        {41, 40, 50, "BONUS STAGE 1", 40, 40},  // every pip done
        {7, 0, 50, "STAGE 7", 0, -1},           // the total is not known: no row
        {1, 100, 50, "STAGE 1 / 100", 50, 0},   // two stages a pip
        {51, 100, 50, "STAGE 51 / 100", 50, 25},
        {100, 100, 50, "STAGE 100 / 100", 50, 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClearProgress::StageLine(c.stage, c.total), c.line);
        EXPECT_EQ(ClearProgress::ShownPips(c.total, c.pips), c.shown) << c.line;
        EXPECT_EQ(ClearProgress::PipOf(c.stage, c.total, c.pips), c.pip) << c.line;
    }
}

// The panel tells the stage out of the total, fills a pip a stage cleared, and the claw
// celebrates (it hops and claps, the stars fly out and go) for a moment.
TEST_F(MainGameUiTest, TheClearPanelShowsTheWaySoFarAndTheClawCelebrates) {
    Set(GameState::Clear);
    // 122 frames with the one in Set, enough for the panel's 2 s delay.
    h.Step(121);
    ASSERT_TRUE(Active(ui->gameClearUI.get()));
    ClearProgress* progress = ui->gameClearUI->progress.get();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->stageText->text, "STAGE 1") << "no stage count without a stage";
    ui->gameClearUI->ShowProgress(5, 40);
    EXPECT_EQ(progress->stageText->text, "STAGE 5 / 40");
    int shown = 0;
    // Inactive pips are spares beyond the total and are skipped. Stage 5 has index 4, so 0 to 3
    // are done, 4 is current and the rest lie ahead.
    for (size_t i = 0; i < progress->pips.size(); ++i) {
        Engine::UI::Image* pip = progress->pips[i].get();
        if (!pip->gameObject()->activeSelf()) continue;
        ++shown;
        const Engine::Color want = i < 4    ? progress->doneColor
                                   : i == 4 ? progress->currentColor
                                            : progress->aheadColor;
        EXPECT_EQ(pip->color, want) << "pip " << i;
    }
    EXPECT_EQ(shown, 40);
    // Laid out left to right, a wider gap between groups of ten.
    auto x = [&](int i) { return progress->pips[i]->rectTransform()->anchoredPosition.x; };
    EXPECT_NEAR(x(1) - x(0), progress->pipSpacing, 1e-3);
    // Index 9 ends the first group of ten, so the first wide gap lies between 9 and 10.
    EXPECT_NEAR(x(10) - x(9), progress->pipSpacing + progress->groupGap, 1e-3);
    EXPECT_NEAR(x(0), -x(39), 1e-3) << "centred";
    EXPECT_TRUE(progress->mascot->IsCelebrating());
    // Counted from ShowProgress: at 20 frames the pip is swollen and the stars are out, at 80 the
    // pip is back to scale 1 and the stars are off, and by 110 the claw has settled.
    h.Step(20);
    EXPECT_GT(progress->pips[4]->transform()->localScale().x, 1.2f) << "the pip just cleared swells";
    ASSERT_FALSE(progress->stars.empty());
    EXPECT_TRUE(progress->stars[0]->gameObject()->activeSelf());
    h.Step(60);
    EXPECT_FALSE(progress->stars[0]->gameObject()->activeSelf()) << "the stars are gone";
    EXPECT_FLOAT_EQ(progress->pips[4]->transform()->localScale().x, 1);
    h.Step(30);
    EXPECT_FALSE(progress->mascot->IsCelebrating());
}

TEST_F(MainGameUiTest, TouchesBecomeWorldPointsOnThePlane) {
    Engine::Input::InjectPress(0, {667, 375});
    h.Step();
    Engine::Vector3 w = ui->WorldTouchPosition();
    // The third value is the distance from the camera: from z = -10, a depth of 10 lands on the
    // plane z = 0.
    Engine::Vector3 expected = camera->ScreenToWorldPoint({667, 375, 10});
    EXPECT_NEAR(w.x, expected.x, 1e-4);
    EXPECT_NEAR(w.y, expected.y, 1e-4);
    EXPECT_EQ(w.z, 0);
    Engine::Input::InjectPress(1, {100, 100});
    h.Step();
    Engine::Vector3 origin = camera->ScreenToWorldPoint({0, 0, 10});
    w = ui->WorldTouchPosition();
    EXPECT_NEAR(w.x, origin.x, 1e-4) << "two fingers read as the screen origin";
    EXPECT_NEAR(w.y, origin.y, 1e-4);
}

TEST_F(MainGameUiTest, TheTutorialSitsAboveTheCrane) {
    GameObject* crane = GameObject::Create("CraneStandIn");
    crane->transform()->setPosition({0, 5, 0});
    ui->SetTutorialObjPosition(crane->transform());
    Engine::Vector3 screen = camera->WorldToScreenPoint({0, 5, 0});
    Engine::Vector3 lp = ui->tutorialUI->transform()->localPosition();
    auto* root = ui->tutorialUI->transform()->parent();
    // The crane's screen point is taken into the space of the tutorial's parent before 430 is
    // added, so the offset is in that parent's units and not in screen pixels or world units.
    Engine::Vector3 local = root->InverseTransformPoint({screen.x, screen.y, 0});
    EXPECT_NEAR(lp.x, local.x, 0.5f);
    EXPECT_NEAR(lp.y, local.y + 430, 0.5f);
}

TEST_F(MainGameUiTest, TheLevelLabelShowsTheSavedStage) {
    GameManager::Instance()->SaveStageID(12);
    // The label takes the saved stage during Initialize, so it has to run again after the save.
    ui->Initialize(camera);
    EXPECT_EQ(ui->stageLevelText->text, "LEVEL 12");
}

class MainGameUiProfileTest : public MainGameUiTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        // Set ahead of the fixture's SetUp and Boot, since the scene must start on the screen this
        // profile describes.
        profileName = GetParam();
        UiFixture::SetUp();
        // The safe-area fit runs once, at start, on this profile's screen.
        Boot();
        Set(GameState::Title);
    }
};

TEST_P(MainGameUiProfileTest, TheWorldAndTheLabelsSitInsideTheSafeAreaAboveTheBanner) {
    {
        // Where half a pixel of slack is given, it absorbs rounding in the fits.
        MainGameUiScene::Layout l = ui->CurrentLayout();
        EXPECT_GE(l.playArea.x, l.safeArea.x - 0.5f);
        EXPECT_LE(l.playArea.xMax(), l.safeArea.xMax() + 0.5f);
        EXPECT_GE(l.playArea.y, l.bannerStrip.yMax() - 0.5f);
        EXPECT_LE(l.playArea.yMax(), l.safeArea.yMax() + 0.5f);
        // As large as fits: one side touches the usable rectangle.
        EXPECT_TRUE(std::abs(l.playArea.width - l.usable.width) < 1 ||
                    std::abs(l.playArea.height - l.usable.height) < 1);
        EXPECT_GE(l.levelLabel.x, l.safeArea.x);
        EXPECT_LE(l.levelLabel.yMax(), l.safeArea.yMax() + 0.5f);
        EXPECT_GE(l.levelLabel.y, l.bannerStrip.yMax());
        // Hidden pieces read as empty rectangles, so a title of no width would make the checks
        // below meaningless.
        ASSERT_GT(l.title.width, 0);
        EXPECT_GE(l.title.x, l.safeArea.x);
        EXPECT_LE(l.title.xMax(), l.safeArea.xMax());
        EXPECT_GE(l.title.y, l.bannerStrip.yMax());
    }
}

// Each name reaches SetUp through GetParam, so the whole scene is loaded afresh for each profile.
INSTANTIATE_TEST_SUITE_P(Profiles, MainGameUiProfileTest,
                         ::testing::Values("desktop", "phone", "phone-notch", "tablet", "wide"));

TEST(WorldFramingMaths, ThePlayAreaFillsTheUsableRectangleStandingOnItsBottom) {
    struct Case {
        Engine::Rect usable;
        float w, h;
        float size;              // orthographic size
        Engine::Vector2 camera;  // position
    };
    const Engine::Rect area{-10, -5, 20, 12};  // centre (0, 1)
    // The scale is the smaller of usable width / 20 and usable height / 12, in pixels per world
    // unit. In the second case that is min(60, 50) = 50, so the size is 720 / 2 / 50 = 7.2. The
    // area's bottom, -5, must land on pixel 120, so the camera's y is -5 + (360 - 120) / 50 =
    // -0.2.
    const Case cases[] = {
        {{0, 0, 1200, 720}, 1200, 720, 6, {0, 1}},  // exact fit
        {{0, 120, 1200, 600},
         1200,
         720,
         7.2f,
         {0, -0.2f}},  // height-bound: the picture moves up over the strip
        {{100, 0, 1000, 720}, 1200, 720, 7.2f, {0, 2.2f}},  // width-bound: centred across, on the bottom
        {{0, 0, 1200, 900}, 1200, 900, 7.5f, {0, 2.5f}},    // a taller screen: the room goes to the sky
        {{0, 0, 0, 720}, 1200, 720, 5, {0, 1}},             // degenerate usable rectangle: left alone
    };
    for (const Case& c : cases) {
        auto r = WorldFraming::Frame(c.usable, area, c.w, c.h);
        EXPECT_NEAR(r.orthographicSize, c.size, 1e-3) << c.usable.y;
        EXPECT_NEAR(r.cameraPosition.x, c.camera.x, 1e-3);
        EXPECT_NEAR(r.cameraPosition.y, c.camera.y, 1e-3);
    }
}

TEST(ProgressUIMaths, TheBarKeepsItsFloorAndFillsToOne) {
    ProgressUI p;
    auto* bar = Engine::GameObject::Create("bar")->AddComponent<Engine::UI::Image>();
    p.barImage = bar;
    struct Case {
        float current, all, fill;
    };
    // The fill is 0.1 + 0.9 * current / all, so an empty bar still shows a tenth: 1 of 4 gives 0.1
    // + 0.225 = 0.325.
    for (const Case& c : {Case{0, 5, 0.1f}, Case{5, 5, 1}, Case{1, 4, 0.325f}, Case{2.5f, 5, 0.55f}}) {
        p.SetBarValue(c.current, c.all);
        EXPECT_NEAR(bar->fillAmount, c.fill, 1e-5) << c.current << "/" << c.all;
    }
    p.SetBarValue(3, 4);  // integers divide in floating point
    EXPECT_NEAR(bar->fillAmount, 0.775f, 1e-5);
    p.SetBarValue(0, 0);
    EXPECT_NEAR(bar->fillAmount, 0.775f, 1e-5) << "no total leaves the bar as it was";
}

TEST_F(MainGameUiTest, ATinyScreenWithAnOddSafeAreaStillLaysOutOnScreen) {
    // The safe area spills over the screen on three sides: of its 600 by 300 only x 0 to 480 and y
    // 200 to 270 are on screen, a band 70 pixels high.
    static const Engine::DeviceProfile tiny{
        "tiny", 480, 270, {-30, 200, 600, 300}, Engine::RuntimePlatform::Android, "Tiny", "None", 96};
    Engine::Screen::Apply(tiny);
    // The fit to the safe area runs at the scene's start, so the scene is loaded again after the
    // screen changes. Single mode replaces the old scene, hence the new camera and the fresh
    // lookup of ui.
    Engine::SceneManager::LoadScene("MainGameUi", Engine::LoadSceneMode::Single);
    h.Step();
    GameObject* cam = GameObject::Create("Main Camera");
    camera = cam->AddComponent<Engine::Camera>();
    ui = MainGameUiScene::Instance();
    ASSERT_NE(ui, nullptr);
    ui->Initialize(camera);
    Set(GameState::Title);
    h.Step();
    MainGameUiScene::Layout l = ui->CurrentLayout();
    const Engine::Rect screen{0, 0, 480, 270};
    // Measured against the screen, not the safe area, which itself reaches outside it. The width
    // check keeps an empty rectangle from passing.
    for (const Engine::Rect& r : {l.usable, l.playArea, l.title, l.levelLabel}) {
        EXPECT_GE(r.x, -0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.xMax(), screen.width + 0.5f);
        EXPECT_LE(r.yMax(), screen.height + 0.5f);
        EXPECT_GT(r.width, 0);
    }
    EXPECT_GE(l.playArea.y, l.bannerStrip.yMax() - 0.5f);
}

TEST_F(MainGameUiTest, TitleAndDrawInOneFrameLeaveNoTitleOverThePlay) {
    // A skipped title (no input to wait for) sets Title and Draw in the same frame; only Draw is seen.
    MainGameModel::Instance()->SetGameState(GameState::Title);
    // Both states go straight to the model, because Set would run a frame between them.
    MainGameModel::Instance()->SetGameState(GameState::Draw);
    h.Step();
    EXPECT_FALSE(Active(ui->titleUI.get()));
    EXPECT_TRUE(Active(ui->retryButton.get()));
}
