// Drawing the arms through injected touches on the shipped game, and the segment boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ObjectBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"
#include "game/core/GameConfig.h"
#include "game/play/ArmRoot.h"
#include "game/play/Crane.h"
#include "game/play/CraneGuide.h"
#include "game/play/HingeMarker.h"
#include "game/play/LineColliderGenerator.h"
#include "game/play/LineController.h"
#include "game/play/LineDrawingObject.h"
#include "game/play/LineManager.h"
#include "game/play/PlayLayers.h"
#include "game/play/PlayTestSupport.h"
#include "game/ui/MainGameUiScene.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Plume {
namespace {

using Game::LineController;

// Plays the game frame by frame through injected touches and reads the outcome from the
// controller, the scene and the captured trace events. The helpers take world positions and
// convert them with Screen(). Press(), Drag() and Release() each step the game, so their order is
// the order the controller sees.
class LineDrawingTest : public Testing::PlayFixture {
public:
    void SetUp() override {
        PlayFixture::SetUp();
        SetSaved(2);  // straight into Draw
        BootToDraw();
    }
    // Kept apart from SetUp() because the bad-input test runs it again after each reboot. It waits
    // for the line manager as well as the stage, since touches before that would find no listener.
    void BootToDraw() {
        ASSERT_TRUE(BootToStage());
        ASSERT_TRUE(h.StepUntil([&] { return Lines() && Lines()->IsInitialized(); }, 60));
    }
    // Checks each link, because the wait in BootToDraw() calls it while the manager may not exist
    // yet.
    Game::LineManager* Lines() const { return Manager() ? Manager()->lineManager.get() : nullptr; }
    LineController* Ctl() const { return Lines() ? Lines()->controller.get() : nullptr; }
    Engine::Vector2 Hinge(bool right) const {
        Engine::Transform* t = right ? Manager()->crane->armRootR.get() : Manager()->crane->armRootL.get();
        return {t->position().x, t->position().y};
    }
    // Moves finger `finger` from its place to `to` at 0.1 units per frame.
    void Drag(int finger, Engine::Vector2 from, Engine::Vector2 to) {
        const float len = std::hypot(to.x - from.x, to.y - from.y);
        // Rounded up, so 0.55 units take 6 frames, and at least one move is sent even for a zero
        // length. Steps of 0.1 stay below the 0.2 point spacing, so a point is added every few
        // frames and none of the path is jumped over.
        const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.1f)));
        for (int k = 1; k <= steps; ++k) {
            Engine::Input::InjectMove(
                finger, Screen({from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps}));
            h.Step();
        }
    }
    void Press(int finger, Engine::Vector2 at) {
        Engine::Input::InjectPress(finger, Screen(at));
        h.Step();
    }
    void Release(int finger, Engine::Vector2 at) {
        Engine::Input::InjectRelease(finger, Screen(at));
        h.Step(2);
    }
    // A plain stroke down from a hinge.
    void DrawArm(bool right, float length = 2.0f) {
        const Engine::Vector2 a = Hinge(right);
        const Engine::Vector2 b{a.x, a.y - length};
        Press(0, a);
        Drag(0, a, b);
        // Lets the controller handle the final position before the finger is lifted.
        h.Step(2);
        Release(0, b);
    }
    // Later events overwrite earlier ones, so this is the arm's latest finished stroke. The result
    // is -1 when there was none, which cannot be mistaken for a count.
    int Points(const std::string& arm) const {
        nlohmann::json e;
        for (auto& x : Engine::Trace::Captured())
            if (x["event"] == "strokeEnded" && x["arm"] == arm) e = x;
        return e.is_null() ? -1 : e["points"].get<int>();
    }
};

// A press beside the hinges draws nothing, and says so: the nearest undrawn hinge's mark shakes
// (its body stays put) and the nudge sounds. A press on the interface (retry) is no such press.
TEST_F(LineDrawingTest, AStrokeBegunOffTheHingesShakesTheNearestUndrawnHinge) {
    auto nudges = [] {
        int n = 0;
        for (auto& e : Engine::Trace::Captured())
            n += e["event"] == "soundPlayed" && e["name"] == LineController::NudgeSound;
        return n;
    };
    auto marker = [&](bool right) {
        Engine::Transform* root = right ? Manager()->crane->armRootR.get() : Manager()->crane->armRootL.get();
        return root->gameObject()->GetComponent<Game::HingeMarker>();
    };
    ASSERT_NE(marker(false), nullptr);
    DrawArm(false);
    const Engine::Vector2 left = Hinge(false);
    const Engine::Vector3 body = Manager()->crane->armRootR->position();
    // Beside the left hinge, which is drawn already: the right one is the one still to draw.
    Press(0, {left.x - 1.5f, left.y - 1.5f});
    EXPECT_EQ(nudges(), 1);
    EXPECT_TRUE(marker(true)->IsShaking());
    EXPECT_FALSE(marker(false)->IsShaking());
    h.Step(3);
    auto* mark = marker(true)->GetComponent<Engine::ShapeRenderer>();
    EXPECT_NE(mark->offset.x, 0.0f);
    EXPECT_EQ(Manager()->crane->armRootR->position().x, body.x);
    Release(0, {left.x - 1.5f, left.y - 1.5f});
    h.Step(30);
    EXPECT_FALSE(marker(true)->IsShaking());
    EXPECT_EQ(mark->offset.x, 0.0f);
    EXPECT_EQ(Ctl()->GetState(), LineController::State::None);

    MainGameUiScene* ui = MainGameUiScene::Instance();
    ASSERT_NE(ui, nullptr);
    Engine::Input::InjectPress(0, ui->RetryButtonScreenCenter());
    h.Step();
    EXPECT_EQ(nudges(), 1);
}

TEST_F(LineDrawingTest, TwoStrokesInEitherOrderMoveTheCrane) {
    DrawArm(true);
    // One finished arm is not enough to leave Draw; the crane moves after the second.
    EXPECT_EQ(State(), GameState::Draw);
    EXPECT_EQ(Count("strokeStarted"), 1);
    EXPECT_EQ(Last("strokeStarted")["arm"], "right");
    DrawArm(false);
    EXPECT_GT(Points("left"), 5);
    EXPECT_GT(Points("right"), 5);
    h.Step(2);
    EXPECT_EQ(State(), GameState::MoveCrane);
    // Every appended point gave its segment a box under the arm root, off the hinge layer.
    Engine::Transform* root = Manager()->crane->armRootL.get();
    int boxes = 0;
    for (Engine::Transform* child : root->Children()) {
        if (!child->gameObject()->GetComponent<Engine::BoxCollider>()) continue;
        // The hinge's own collider is not a segment box and must not be counted.
        if (child->gameObject()->GetComponent<ArmRoot>()) continue;
        ++boxes;
        EXPECT_EQ(child->gameObject()->layer(), Game::PlayLayers::Arm);
        EXPECT_NEAR(child->localScale().y, GameConfig::Instance()->Line.DrawingWidth * 0.8f, 1e-5);
    }
    // Each point after the first closes one segment, so 11 points would give 10 boxes.
    EXPECT_EQ(boxes, Points("left") - 1);
}

// Each bad input is handled as a stroke must be, and afterwards both arms can still be drawn.
TEST_F(LineDrawingTest, BadInputNeverCrashesOrSticks) {
    // One scripted misuse of the touch input, with the state expected right after it. The script
    // gets the fixture as a parameter because the table is made of plain functions without
    // captures.
    struct Case {
        const char* name;
        std::function<void(LineDrawingTest&)> act;
        int strokesStarted;  // strokeStarted lines the case makes
        bool leftDrawn;      // the left arm counts as drawn afterwards
    };
    const std::vector<Case> cases = {
        {"touch outside the play area",
         [](LineDrawingTest& t) {
             // These are raw screen pixels, given without Screen(), so that they fall outside the
             // play area.
             Engine::Input::InjectPress(0, {-40, -40});
             t.h.Step();
             Engine::Input::InjectMove(0, {-400, 3000});
             t.h.Step(3);
             Engine::Input::InjectRelease(0, {-400, 3000});
             t.h.Step(2);
         },
         0, false},
        {"several fingers",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             t.Press(0, a);
             t.Drag(0, a, {a.x, a.y - 1.5f});
             t.Press(1, {a.x + 3, a.y});  // a second finger ends the stroke
             // The first finger keeps moving after its stroke has ended; this must not start a
             // second one.
             t.Drag(0, {a.x, a.y - 1.5f}, {a.x, a.y - 2.5f});
             t.Release(1, {a.x + 3, a.y});
             t.Release(0, {a.x, a.y - 2.5f});
         },
         1, true},
        {"stroke starting off a hinge",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             // Three units to the side and two below the hinge, so no arm root is hit and the drag
             // that follows has no stroke to extend.
             Engine::Vector2 off{a.x - 3, a.y - 2};
             t.Press(0, off);
             t.Drag(0, off, {off.x, off.y - 2});
             t.Release(0, {off.x, off.y - 2});
         },
         0, false},
        {"lift mid-stroke, then the same hinge again",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             t.Press(0, a);
             t.Drag(0, a, {a.x, a.y - 1});
             t.Release(0, {a.x, a.y - 1});
             // The left arm is already drawn, so this press finds no arm and the count stays at
             // one stroke.
             t.Press(0, a);
             t.Drag(0, a, {a.x - 1, a.y - 1});
             t.Release(0, {a.x - 1, a.y - 1});
         },
         1, true},
        {"stroke through a no-draw zone",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             Engine::GameObject* zone = Engine::GameObject::Create("Zone");
             zone->setLayer(Game::PlayLayers::CannotDraw);
             // The zone is 0.6 high around 1.5 below the hinge, so it covers 1.2 to 1.8 below. The
             // drag ends 3 below, well past it and far from the stop point, so the stroke does not
             // resume.
             zone->transform()->setPosition({a.x, a.y - 1.5f, 0});
             auto* box = zone->AddComponent<Engine::BoxCollider>();
             box->isTrigger = true;
             box->size = {3, 0.6f, 1};
             // Comes after the zone is placed and sized, so that the rays cast during the stroke
             // can meet it.
             Engine::Physics::SyncTransforms();
             t.Press(0, a);
             t.Drag(0, a, {a.x, a.y - 3});  // through the zone: interrupted inside it
             EXPECT_EQ(t.Ctl()->GetState(), LineController::State::Interrupted);
             const size_t points = t.Ctl()->LineObject()->LineRenderer()->positions.size();
             t.Drag(0, {a.x, a.y - 3}, {a.x + 1, a.y - 3});  // elsewhere: nothing is added
             EXPECT_EQ(t.Ctl()->LineObject()->LineRenderer()->positions.size(), points);
             t.Release(0, {a.x + 1, a.y - 3});
         },
         1, true},
        {"stroke drawn back onto itself",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             t.Press(0, a);
             t.Drag(0, a, {a.x, a.y - 2});
             // Retracing is ordinary drawing, since the spacing is measured from the last point
             // alone and not from the rest of the line.
             t.Drag(0, {a.x, a.y - 2}, {a.x, a.y - 0.6f});
             t.Drag(0, {a.x, a.y - 0.6f}, {a.x, a.y - 2});
             t.Release(0, {a.x, a.y - 2});
         },
         1, true},
        {"lift right after the stroke starts",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             t.Press(0, a);
             t.Drag(0, a, {a.x, a.y - 0.55f});  // just past the start threshold: the stroke begins
             // The stroke begins in the last frame of the drag with the hinge as its one point.
             // The end comes before another update can append a second, and a box needs two.
             t.Press(1, {a.x + 4, a.y});        // and ends at once (a second finger)
             t.Release(1, {a.x + 4, a.y});
             t.Release(0, {a.x, a.y - 0.55f});
             EXPECT_EQ(t.Points("left"), 1);  // a drawn arm of one point, without a box
             EXPECT_TRUE(t.Manager()->lineManager->colliderGenerator->CurrentColliders().empty());
         },
         1, true},
        {"zero-length stroke (a tap on the hinge)",
         [](LineDrawingTest& t) {
             auto a = t.Hinge(false);
             t.Press(0, a);
             // The finger rests on the hinge without travelling, so the controller waits in Touch
             // and the lift takes it back to None.
             t.h.Step(3);
             t.Release(0, a);
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case, so arms drawn in one do not count in the next.
        Reboot();
        BootToDraw();
        c.act(*this);
        // Checked before the arms are completed below, because those strokes write strokeStarted
        // events too.
        EXPECT_EQ(Count("strokeStarted"), c.strokesStarted);
        EXPECT_EQ(Ctl()->IsLeftArmCreated(), c.leftDrawn);
        EXPECT_EQ(Ctl()->GetState(), LineController::State::None);
        EXPECT_EQ(State(), GameState::Draw);
        // A drawn hinge would refuse the touch, so the left arm is added only where the case left
        // it undrawn. Reaching MoveCrane then shows that the input was not stuck.
        if (!c.leftDrawn) DrawArm(false);
        DrawArm(true);
        h.Step(2);
        EXPECT_EQ(State(), GameState::MoveCrane);
    }
}

TEST_F(LineDrawingTest, InterruptedStrokesResumeOnlyNearWhereTheyStopped) {
    auto a = Hinge(false);
    Engine::GameObject* zone = Engine::GameObject::Create("Zone");
    zone->setLayer(Game::PlayLayers::CannotDraw);
    // With a height of 0.5 the zone reaches from 1.75 to 2.25 below the hinge, so the drag to 1.9
    // ends inside it.
    zone->transform()->setPosition({a.x, a.y - 2.0f, 0});
    auto* box = zone->AddComponent<Engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 0.5f, 1};
    Engine::Physics::SyncTransforms();
    Zelk::BasicConfig::SetDebugModeOverride(true);  // the debug log keeps lines in debug mode only
    // Emptied first, so the last line found below comes from this stroke.
    Zelk::ZelkDebug::BasicLogObject().Clear();
    Press(0, a);
    Drag(0, a, {a.x, a.y - 1.9f});
    ASSERT_EQ(Ctl()->GetState(), LineController::State::Interrupted);
    // Taken now as the reference for the far and near positions tried below.
    const Engine::Vector2 stop = Ctl()->InterruptedPosition();
    // The stop point goes to the debug log, where the on-screen viewer shows it.
    const auto& logs = Zelk::ZelkDebug::BasicLogObject().Logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), fmt::format("stroke interrupted at ({:.2f}, {:.2f})", stop.x, stop.y));
    Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
    // Out of the zone but far from the stop point: still interrupted.
    Drag(0, {a.x, a.y - 1.9f}, {a.x - 1.5f, a.y - 1.0f});
    EXPECT_EQ(Ctl()->GetState(), LineController::State::Interrupted);
    // Back near the stop point (it may lie just inside the zone): drawing goes on once outside.
    const float zoneTop = a.y - 1.75f;
    // Goes to the stop point, or to 0.05 above the zone if that is higher. With the hinge at
    // height 0 and a stop at -1.8, the zone's top is -1.75 and the target becomes -1.7, 0.1 above
    // the stop.
    const Engine::Vector2 back{stop.x, std::max(stop.y, zoneTop + 0.05f)};
    // Guards the setup: a target beyond the restart distance could not resume the stroke, and the
    // final check would fail for the wrong reason.
    ASSERT_LE(back.y - stop.y, GameConfig::Instance()->Line.DrawRestartDistance);
    Drag(0, {a.x - 1.5f, a.y - 1.0f}, back);
    // One more update at the resting position, in which the controller can return to Drawing.
    h.Step();
    EXPECT_EQ(Ctl()->GetState(), LineController::State::Drawing);
    Release(0, {stop.x, stop.y});
}

TEST_F(LineDrawingTest, SegmentBoxesFollowTheSlope) {
    struct Case {
        Engine::Vector2 a, b;
        float degrees, length;
    };
    // Includes the same segment in both directions, which must give the same angle, and vertical
    // ones, which have no finite slope. The diagonal length is 0.3 times the square root of 2,
    // about 0.4243.
    const Case cases[] = {
        {{0, 0}, {1, 0}, 0, 1},
        {{1, 0}, {0, 0}, 0, 1},
        {{0, 0}, {0.3f, 0.3f}, 45, 0.4243f},
        {{0, 0}, {-0.3f, 0.3f}, -45, 0.4243f},
        {{0, 0}, {0, 1}, 90, 1},
        {{0, 1}, {0, 0}, 90, 1},
    };
    Game::LineColliderGenerator* gen = Lines()->colliderGenerator.get();
    ASSERT_NE(gen, nullptr);
    Engine::GameObject* parent = Engine::GameObject::Create("Parent");
    // Both sides share one new parent, so the side passed below makes no difference and the game's
    // own arms stay out of the test.
    gen->Initialize(parent->transform(), parent->transform());
    Game::LineDrawingObject* line = Engine::Instantiate(Ctl()->lineTemplate.get());
    for (const Case& c : cases) {
        // Replaces the points each time, so every call sees a line of exactly one segment.
        line->LineRenderer()->positions = {{c.a.x, c.a.y, 0}, {c.b.x, c.b.y, 0}};
        gen->GenerateCollider(line, true);
        Engine::Collider* box = gen->CurrentColliders().back().get();
        ASSERT_NE(box, nullptr);
        Engine::Transform* t = box->transform();
        EXPECT_NEAR(t->position().x, (c.a.x + c.b.x) / 2, 1e-5);
        EXPECT_NEAR(t->position().y, (c.a.y + c.b.y) / 2, 1e-5);
        // A box looks the same after half a turn, so the difference is reduced modulo 180. A
        // rotation read back as 315 against an expected -45 differs by 360, which reduces to 0.
        EXPECT_NEAR(std::fabs(std::remainder(t->rotation() - c.degrees, 180.0f)), 0, 1e-3);
        // Compares with the bare segment length, so it also relies on the template having an x
        // scale of 1.
        EXPECT_NEAR(t->localScale().x, c.length, 1e-3);
    }
    // One box per case, the reversed and vertical ones included.
    EXPECT_EQ(gen->CurrentColliders().size(), std::size(cases));
    gen->Clear();
    EXPECT_TRUE(gen->CurrentColliders().empty());
}

// The ghost shows each arm where the opened crane holds it: open while the stroke is drawn, held
// open after it, then back at the drawn pose and swinging open again; the real arm, once the
// crane has opened, lies where the ghost said. It goes when the crane moves.
TEST_F(LineDrawingTest, TheGhostShowsEachArmWhereTheOpenedCraneHoldsIt) {
    auto* guide = Engine::SceneManager::FindObjectOfType<Game::CraneGuide>();
    ASSERT_NE(guide, nullptr);
    const float open = static_cast<float>(GameConfig::Instance()->Crane.OpenAngle);
    EXPECT_FALSE(guide->IsGhostShown(false));
    // A bent stroke: the ghost is open while it grows.
    const Engine::Vector2 a = Hinge(false), bend{a.x, a.y - 1.5f}, tip{a.x + 0.8f, a.y - 2.2f};
    Press(0, a);
    Drag(0, a, bend);
    ASSERT_TRUE(guide->IsGhostShown(false));
    EXPECT_FLOAT_EQ(guide->GhostAngle(false), -open) << "the left arm opens clockwise";
    Drag(0, bend, tip);
    h.Step(2);
    Release(0, tip);
    EXPECT_FLOAT_EQ(guide->GhostAngle(false), -open) << "held open after the stroke";
    h.Step(static_cast<int>(std::lround((guide->holdSeconds + guide->restSeconds / 2) * 60)));
    EXPECT_FLOAT_EQ(guide->GhostAngle(false), 0) << "back at the drawn pose";
    h.Step(static_cast<int>(std::lround((guide->restSeconds / 2 + guide->swingSeconds / 2) * 60)));
    EXPECT_LT(guide->GhostAngle(false), -1);
    EXPECT_GT(guide->GhostAngle(false), -open + 1) << "on its way round";
    const Engine::Vector2 leftTip = guide->OpenTip(false);
    DrawArm(true, 2.5f);
    const Engine::Vector2 rightTip = guide->OpenTip(true);
    EXPECT_GT(rightTip.x, Hinge(true).x + 0.5f) << "the right arm opens outward, to the right";

    ASSERT_TRUE(StepUntilState(GameState::MoveCrane, 10));
    h.Step();
    EXPECT_FALSE(guide->IsGhostShown(false));
    EXPECT_FALSE(guide->IsMarkerShown());
    // Just before the open step ends (2 s), the arms hold their open angle.
    h.Step(static_cast<int>(std::lround((1.9f) * 60)));
    for (bool right : {false, true}) {
        Engine::Transform* root = right ? Manager()->crane->armRootR.get() : Manager()->crane->armRootL.get();
        auto* line = root->GetComponentInChildren<Game::LineDrawingObject>();
        ASSERT_NE(line, nullptr);
        const Engine::Vector3 real =
            line->transform()->TransformPoint(line->LineRenderer()->positions.back());
        const Engine::Vector2 ghost = right ? rightTip : leftTip;
        EXPECT_NEAR(real.x, ghost.x, 0.05) << (right ? "right" : "left");
        EXPECT_NEAR(real.y, ghost.y, 0.05) << (right ? "right" : "left");
    }
}

// The marker stands where the crane body's unblocked descent ends, from the moment the player
// can draw.
TEST_F(LineDrawingTest, TheDepthMarkerShowsWhereTheDescentEnds) {
    auto* guide = Engine::SceneManager::FindObjectOfType<Game::CraneGuide>();
    ASSERT_NE(guide, nullptr);
    h.Step();
    ASSERT_TRUE(guide->IsMarkerShown());
    Crane* crane = Manager()->crane.get();
    const Engine::Vector3 body = crane->myRigidbody->transform()->position();
    const Engine::Rect marker = guide->MarkerBody();
    EXPECT_NEAR(marker.center().x, body.x, 1e-4);
    EXPECT_NEAR(marker.center().y, body.y - crane->DescentAmount(), 1e-4);
    EXPECT_NEAR(marker.width, 1.6f, 1e-4) << "the body's own size";
    EXPECT_GT(crane->DescentAmount(), 1) << "a depth worth showing";
}

}  // namespace
}  // namespace Plume
