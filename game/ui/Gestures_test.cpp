/*
 * Drives the swipe, pinch and drag components with injected finger input and checks what they push
 * to their streams and what they trace. A test injects touches, steps the engine by a frame, then
 * looks at the values that frame produced. GestureTest boots an engine on an empty scene with a
 * fixed screen; DragTest adds a canvas element to press on. Input, screen and trace capture are
 * shared static state, so the fixture sets them up and puts them back around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ui/DragUI.h"
#include "game/ui/SwipeManager.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;
using Plume::MoveInfo;
using Plume::SwipeManager;

namespace {

constexpr float Dt = 1.0f / 60.0f;

struct GestureTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        Log::SetInfoToStderr(false);
        Screen::Apply(*DeviceProfile::Find("desktop"));
        Input::Reset();
        // Input frames are begun from the engine's own loop, so touches injected between two steps
        // are taken up by the next step.
        Runtime::AddFrameHook(
            FramePhase::PollInput, [] { Input::BeginFrame(); }, -100);
        h.WriteAsset("build.json", R"({"scenes": ["S"]})");
        h.WriteAsset("scenes/S.json", R"({"objects": []})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
        // Capture starts after the boot, which keeps events traced while booting out of the
        // results.
        Trace::CaptureBegin();
    }
    void TearDown() override {
        Trace::CaptureEnd();
        Input::Reset();
        Screen::Reset();
    }
    std::vector<nlohmann::json> Traced(const std::string& event) {
        std::vector<nlohmann::json> out;
        for (const auto& e : Trace::Captured())
            if (e["event"] == event) out.push_back(e);
        return out;
    }
};

// The sector is 360 / count in whole numbers, and the base is rounded to a multiple of it. With 4
// sectors of 90, 135 is 1.5 sectors and goes to 2 (180), while 225 is 2.5 and also goes to 2
// (180). A result of 360 is not wrapped to 0. With 361 the whole-number sector is 0, so the base
// comes back unchanged.
TEST(CorrectAngleTest, SnapsToTheNearestSectorHalvesToEvenAndIgnoresCountsWithoutSectors) {
    struct Case {
        float base;
        int count;
        float expected;
    } cases[] = {
        {100, 4, 90},    {135, 4, 180},    {45, 4, 0},
        {225, 4, 180},   {-100, 4, -90},   {-45, 4, 0},
        {359, 4, 360},   {100, 7, 102},  // 360 / 7 is 51 in whole numbers
        {100, 360, 100}, {10.4f, 360, 10}, {100, 0, 100},
        {100, -4, 100},  {100, 361, 100},  {-33.5f, 1000, -33.5f},  // no sectors: the base
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(SwipeManager::CorrectAngle(c.base, c.count), c.expected)
            << c.base << " in " << c.count;
    }
}

// One frame: what a finger does, then what the swipe stream says (a record or the end).
struct Frame {
    std::function<void()> touch;
    std::optional<MoveInfo> record;  // nullopt: the swipe-end event only
};

MoveInfo Rec(float degree, float x, float speed) {
    return {degree, x, speed};
}
// The helpers capture by value because the touch runs later, when the table's frame is played.
std::function<void()> Press(int id, Vector2 p) {
    return [=] { Input::InjectPress(id, p); };
}
std::function<void()> Move(int id, Vector2 p) {
    return [=] { Input::InjectMove(id, p); };
}
std::function<void()> Lift(int id, Vector2 p) {
    return [=] { Input::InjectRelease(id, p); };
}
std::function<void()> Still() {
    return [] {};
}

// Degrees run clockwise from straight up: up is 0, right 90, down 180. A normalized record has
// speed Dt however far the finger is from its reference, and otherwise the length times Dt, so
// (30, 40) gives 50 x Dt. The traced swipe measures from press to lift and names the longer axis:
// (-110, -90) is "left" with length 142.127.
TEST_F(GestureTest, SwipeRecordsFollowTheFirstFingerOnATableOfPaths) {
    struct Case {
        const char* name;
        bool normalized = true, follow = true;
        std::vector<Frame> frames;
        std::vector<std::string> swipes;  // traced "direction distance"
    } cases[] = {
        {"tap",
         true,
         true,
         {{Press(0, {100, 100}), Rec(0, 0, 0)}, {Lift(0, {100, 100}), std::nullopt}, {Still(), Rec(0, 0, 0)}},
         {"none 0"}},
        {"short right: the reference stays",
         true,
         true,
         {{Press(0, {100, 100}), Rec(0, 0, 0)},
          {Move(0, {140, 100}), Rec(90, 1, Dt)},
          {Still(), Rec(90, 1, Dt)},  // still 40 px from the reference: speed goes on
          {Lift(0, {140, 100}), std::nullopt}},
         {"right 40"}},
        {"long up: the reference moves halfway",
         true,
         true,
         {{Press(0, {100, 100}), Rec(0, 0, 0)},
          {Move(0, {100, 200}), Rec(0, -1, Dt)},  // x not positive: -1
          {Still(), Rec(0, -1, Dt)},              // 50 px behind now: it stays
          {Lift(0, {100, 200}), std::nullopt}},
         {"up 100"}},
        {"diagonal down and left",
         true,
         true,
         {{Press(0, {300, 300}), Rec(0, 0, 0)},
          {Move(0, {190, 210}), Rec(180 + 50.7106f, -1, Dt)},
          {Lift(0, {190, 210}), std::nullopt}},
         {"left 142.127"}},
        {"not normalized: the length counts",
         false,
         true,
         {{Press(0, {0, 0}), Rec(0, 0, 0)},
          {Move(0, {30, 40}), Rec(90 - 53.1301f, 1, 50 * Dt)},
          {Lift(0, {30, 40}), std::nullopt}},
         {"up 50"}},
        // The reference is the finger itself: a still finger has no speed, and its angle is that of
        // no movement at all (atan2(0, 0) = 0), since it is away from where it began.
        {"not following: a still finger has no speed",
         true,
         false,
         {{Press(0, {0, 0}), Rec(0, 0, 0)},
          {Move(0, {0, -20}), Rec(180, -1, Dt)},
          {Still(), Rec(90, 0, 0)},
          {Lift(0, {0, -20}), std::nullopt}},
         {"down 20"}},
        {"cancelled: no end",
         true,
         true,
         {{Press(0, {10, 10}), Rec(0, 0, 0)},
          {[] {
               // The cancel frame still reports the 20 px move up, but pushes no end event and
               // traces no swipe.
               Input::InjectCancel(0, {10, 30});
           },
           Rec(0, -1, Dt)},
          {Still(), Rec(0, 0, 0)}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        // Restarting the capture leaves just this case's events for the comparison at the end of
        // the loop.
        Trace::CaptureEnd();
        Trace::CaptureBegin();
        GameObject* go = GameObject::Create("Swipe");
        auto* swipe = go->AddComponent<SwipeManager>();
        swipe->Initialize(c.normalized, c.follow);
        std::vector<MoveInfo> records;
        int ends = 0;
        swipe->SwipeAsObservable().Subscribe([&](const MoveInfo& m) { records.push_back(m); });
        swipe->SwipeEndAsObservable().Subscribe([&](Rx::Unit) { ++ends; });
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Cleared before the step, so the checks below count what this one frame pushed.
            records.clear();
            ends = 0;
            c.frames[i].touch();
            h.Step();
            SCOPED_TRACE(::testing::Message() << "frame " << i);
            if (!c.frames[i].record) {
                EXPECT_TRUE(records.empty()) << "the lift pushes the end only";
                EXPECT_EQ(ends, 1);
                continue;
            }
            // This must stop the test on a mismatch, since the lines below read records[0].
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(ends, 0);
            EXPECT_NEAR(records[0].Degree, c.frames[i].record->Degree, 1e-3);
            EXPECT_EQ(records[0].XDirection, c.frames[i].record->XDirection);
            EXPECT_NEAR(records[0].Speed, c.frames[i].record->Speed, 1e-5);
        }
        // Six significant digits make the distances comparable as text, so the root of 20200 reads
        // as 142.127.
        std::vector<std::string> swipes;
        for (const auto& e : Traced("swipe"))
            swipes.push_back(e["direction"].get<std::string>() + " " +
                             fmt::format("{:.6g}", e["distance"].get<double>()));
        EXPECT_EQ(swipes, c.swipes);
        // Destroyed at once, so this case's component does not react to the next case's touches.
        Object::DestroyImmediate(go);
    }
}

// The spread goes from 100 to 180 to 160, which gives 0 for the first two-finger frame, then 80
// and -20. The last 0 follows the release, where neither finger moved. The traced pinch is the net
// change, 160 - 100 = 60.
TEST_F(GestureTest, TwoFingersSwipeWithTheFirstAndPinchByTheirSpread) {
    auto* swipe = GameObject::Create("Swipe")->AddComponent<SwipeManager>();
    swipe->Initialize();
    std::vector<float> pinch;
    swipe->PinchAsObservable().Subscribe([&](float d) { pinch.push_back(d); });
    Input::InjectPress(1, {100, 100});
    h.Step();
    Input::InjectPress(2, {200, 100});
    h.Step();
    Input::InjectMove(2, {260, 100});
    Input::InjectMove(1, {80, 100});  // spread from 100 to 180
    h.Step();
    Input::InjectMove(2, {240, 100});  // closes by 20
    h.Step();
    Input::InjectRelease(1, {80, 100});
    h.Step();
    h.Step();
    EXPECT_EQ(pinch, (std::vector<float>{0, 80, -20, 0}));
    auto pinches = Traced("pinch");
    ASSERT_EQ(pinches.size(), 1u);
    EXPECT_FLOAT_EQ(pinches[0]["distance"].get<float>(), 60);
    // The first finger went from x 100 to 80, so the swipe is "left" although the second finger
    // moved right.
    auto swipes = Traced("swipe");
    ASSERT_EQ(swipes.size(), 1u) << "the first finger's lift ends the swipe";
    EXPECT_EQ(swipes[0]["direction"], "left");
}

TEST_F(GestureTest, AnInvalidSwipeIsNotCheckedAndASecondInitializeOnlyChangesTheFlags) {
    auto* swipe = GameObject::Create("Swipe")->AddComponent<SwipeManager>();
    int records = 0;
    swipe->SwipeAsObservable().Subscribe([&](const MoveInfo&) { ++records; });
    h.Step();
    EXPECT_EQ(records, 0) << "nothing before Initialize";
    // The path table above relies on this default: 40 px and 50 px leave the reference where it
    // is, 100 px moves it.
    EXPECT_EQ(swipe->prevDistanceMin, 50);
    EXPECT_TRUE(swipe->IsSwipeValid());
    swipe->Initialize();
    // If the second call subscribed again, the two steps below would give four records instead of
    // two.
    swipe->Initialize(false, false);
    EXPECT_TRUE(swipe->IsInitialized());
    h.Step(2);
    EXPECT_EQ(records, 2) << "one record a frame";
    // Three steps with the swipe invalid must add nothing, and one step after it is valid again
    // adds exactly one record, so no missed frames are made up.
    swipe->SetSwipeValid(false);
    h.Step(3);
    EXPECT_EQ(records, 2);
    swipe->SetSwipeValid(true);
    h.Step();
    EXPECT_EQ(records, 3);
}

struct DragTest : GestureTest {
    // A 200 x 200 element at the bottom-left corner of a canvas matching the screen.
    GameObject* Element(bool withButton) {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<UI::Canvas>();
        GameObject* go = GameObject::Create("Handle");
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<UI::RectTransform>();
        // With anchors and pivot at the corner the element covers (0, 0) to (200, 200), so a press
        // at (50, 50) hits it and one at (600, 600) misses.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->sizeDelta = {200, 200};
        go->AddComponent<UI::Image>();
        // The button goes on before the caller adds DragUI, which covers the case of an element
        // that already handles presses.
        if (withButton) go->AddComponent<UI::Button>();
        return go;
    }
};

// The stream gives the movement since the previous frame: the press gives (0, 0), then (50, 50) to
// (60, 45) gives (10, -5), and on to (400, 45) gives (340, 0). The move to (410, 45) comes after
// the second finger's press and adds nothing.
TEST_F(DragTest, APressTracksOneFingersMovementUntilThereIsNotExactlyOne) {
    for (bool withButton : {false, true}) {
        SCOPED_TRACE(withButton ? "after a button on the element" : "alone");
        Input::Reset();
        auto* drag = Element(withButton)->AddComponent<Plume::DragUI>();
        drag->Initialize();
        // Repeated on purpose: the trigger count at the end of the loop must still be 1.
        drag->Initialize();
        std::vector<Vector2> moves;
        drag->DragAsObservable().Subscribe([&](Vector2 d) { moves.push_back(d); });
        Input::InjectPress(0, {50, 50});
        h.Step();
        Input::InjectMove(0, {60, 45});
        h.Step();
        Input::InjectMove(0, {400, 45});  // off the element: still tracked
        h.Step();
        Input::InjectPress(1, {500, 500});  // a second finger ends it
        h.Step();
        Input::InjectMove(0, {410, 45});
        h.Step();
        EXPECT_EQ(moves, (std::vector<Vector2>{{0, 0}, {10, -5}, {340, 0}}));
        // Both fingers lift and two steps pass, so the next press is again that of a single
        // finger.
        Input::InjectRelease(0, {410, 45});
        Input::InjectRelease(1, {500, 500});
        h.Step(2);
        // A press elsewhere does not start it.
        moves.clear();
        Input::InjectPress(0, {600, 600});
        h.Step();
        Input::InjectMove(0, {620, 600});
        h.Step();
        EXPECT_TRUE(moves.empty());
        Input::InjectRelease(0, {620, 600});
        h.Step(2);
        EXPECT_EQ(drag->gameObject()->GetComponents<UI::ObservableEventTrigger>().size(), 1u);
        // Destroying the canvas takes the handle with it, so the next round starts without this
        // element.
        Object::DestroyImmediate(drag->transform()->parent()->gameObject());
    }
}

}  // namespace
