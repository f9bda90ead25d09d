/*
 * Tests how Input turns queued presses, moves, releases and SDL events into the touches of a
 * frame. A test usually injects or sends events, then calls Frame, which runs BeginFrame and
 * returns the visible touches as a short string to compare. Covered are phases, several events of
 * one finger in a frame, the mapping from window to screen pixels, finger ids, focus loss, bad
 * indexes and captures. Input and Screen hold static state, so the fixture resets both before and
 * after a test.
 */
#include "engine/platform/Input.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/Screen.h"

namespace Engine {
namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Screen::Reset();
    }
    void TearDown() override {
        Input::Reset();
        Screen::Reset();
    }
    // One line per frame: "id:phase@x,y" for each touch.
    static std::string Frame() {
        // Each call advances Input by one frame, so calling it twice is not the same as reading
        // the result twice.
        Input::BeginFrame();
        std::string out;
        for (const auto& t : Input::touches()) {
            // Indexed by the value of TouchPhase, so the letters must keep the order of that enum.
            // Positions are cut to whole pixels below.
            static const char* names[] = {"B", "M", "S", "E", "C"};
            if (!out.empty()) out += ' ';
            out += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)] + "@" +
                   std::to_string(static_cast<int>(t.position.x)) + "," +
                   std::to_string(static_cast<int>(t.position.y));
        }
        return out;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, and motion and button events keep their coordinates in different
        // members, so the type decides which one is filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }
    // `x` and `y` run from 0 to 1 across the screen with the origin at the top left, as SDL
    // reports fingers.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = 0;  // no window: normalized over the render size
        return e;
    }
};

TEST_F(InputTest, PhasesAdvanceFrameByFrame) {
    Input::InjectPress(0, {10, 20});
    EXPECT_EQ(Frame(), "0:B@10,20");
    EXPECT_EQ(Frame(), "0:S@10,20");
    Input::InjectMove(0, {15, 18});
    EXPECT_EQ(Frame(), "0:M@15,18");
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, -2));
    EXPECT_EQ(Frame(), "0:S@15,18");
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    // From (15, 18) through (16, 18) to (20, 30): the delta is (1, 0) plus (4, 12), which is (5,
    // 12).
    Input::InjectMove(0, {16, 18});
    Input::InjectMove(0, {20, 30});  // deltas of one frame add up
    EXPECT_EQ(Frame(), "0:M@20,30");
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 12));
    // The release carries its own position, and the ended touch reports that one rather than the
    // last move's.
    Input::InjectRelease(0, {21, 30});
    EXPECT_EQ(Frame(), "0:E@21,30");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, EventsAreAppliedOnlyAtBeginFrame) {
    Input::InjectPress(3, {1, 1});
    EXPECT_EQ(Input::touchCount(), 0);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, SameFrameTransitionsStayVisibleForAFrame) {
    struct Case {
        const char* name;
        void (*inject)();
        std::vector<std::string> frames;
    } cases[] = {
        {"press and release",
         [] {
             Input::InjectPress(0, {1, 1});
             Input::InjectRelease(0, {2, 2});
         },
         {"0:B@1,1", "0:E@2,2", ""}},
        {"press, move, release",
         [] {
             // The move is merged into the new touch, which keeps its Began phase but already
             // stands at (5, 5). The release has to wait a frame.
             Input::InjectPress(0, {1, 1});
             Input::InjectMove(0, {5, 5});
             Input::InjectRelease(0, {6, 6});
         },
         {"0:B@5,5", "0:E@6,6", ""}},
        {"tap twice",
         [] {
             // Four events of one finger take four frames, since a frame shows just one beginning
             // or ending of it.
             Input::InjectPress(0, {1, 1});
             Input::InjectRelease(0, {1, 1});
             Input::InjectPress(0, {9, 9});
             Input::InjectRelease(0, {9, 9});
         },
         {"0:B@1,1", "0:E@1,1", "0:B@9,9", "0:E@9,9", ""}},
        {"other finger unaffected",
         [] {
             // The waiting release of finger 1 does not hold back the press of finger 2 queued
             // behind it.
             Input::InjectPress(1, {1, 1});
             Input::InjectRelease(1, {1, 1});
             Input::InjectPress(2, {7, 7});
         },
         {"1:B@1,1 2:B@7,7", "1:E@1,1 2:S@7,7", "2:S@7,7"}},
        {"stray move and release ignored",
         [] {
             Input::InjectMove(4, {1, 1});
             Input::InjectRelease(4, {1, 1});
         },
         {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        c.inject();
        for (const auto& expected : c.frames) EXPECT_EQ(Frame(), expected);
    }
}

TEST_F(InputTest, ReleaseThenPressInOneFrameEndsFirst) {
    Input::InjectPress(0, {1, 1});
    Frame();
    // The touch began a frame earlier, so its release applies at once. The press is the event that
    // waits, as the finger already ended in this frame.
    Input::InjectRelease(0, {2, 2});
    Input::InjectPress(0, {8, 8});
    EXPECT_EQ(Frame(), "0:E@2,2");
    EXPECT_EQ(Frame(), "0:B@8,8");
}

TEST_F(InputTest, MouseIsFingerZeroInBottomLeftScreenPixels) {
    // A window half the render size: the map doubles window pixels.
    Input::MapFn map = [](float x, float y) { return Vector2{x * 2, y * 2}; };
    // The map gives (200, 100) from the top left. The default screen is 750 high, so y becomes 750
    // - 100 = 650.
    Input::HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 100, 50), map);
    Input::BeginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(200, 750 - 100));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);  // hovering is no touch

    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), map);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(0, 750));  // top-left corner

    // Window (667, 375) doubles to (1334, 750), and flipping y gives 0.
    Input::HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 667, 375), map);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(1334, 0));  // bottom-right corner
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONUP, 667, 375), map);
    Input::BeginFrame();
    // In the frame of the release the touch is still listed as Ended, yet the button already reads
    // as not held.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(1334, 0));
}

TEST_F(InputTest, PositionsFollowTheProfileScreen) {
    Screen::Apply(*DeviceProfile::Find("phone-notch"));
    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), nullptr);  // no map: render pixels
    Input::HandleSdlEvent(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), nullptr);
    // This screen is 1170 high: 1170 - 20 = 1150 for the mouse. The finger is a quarter of the way
    // down, at 877.5, which Frame cuts to 877.
    EXPECT_EQ(Frame(), "0:B@10,1150 1:B@1266,877");
}

TEST_F(InputTest, FingersGetSmallIdsAndSynthesizedMouseIsIgnored) {
    Input::HandleSdlEvent(Finger(SDL_FINGERDOWN, 1001, 0, 0), nullptr);
    // SDL marks mouse events it makes from touches with this id. Taking them as well would report
    // the same finger twice, once as finger 0.
    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_TOUCH_MOUSEID), nullptr);
    Input::HandleSdlEvent(Finger(SDL_FINGERDOWN, 2002, 1, 1), nullptr);
    // Real fingers are numbered from 1 because 0 belongs to the mouse.
    EXPECT_EQ(Frame(), "1:B@0,750 2:B@1334,0");
    Input::HandleSdlEvent(Finger(SDL_FINGERUP, 1001, 0, 0), nullptr);
    Input::HandleSdlEvent(Finger(SDL_FINGERMOTION, 2002, 0.5f, 0.5f), nullptr);
    EXPECT_EQ(Frame(), "1:E@0,750 2:M@667,375");
    Input::HandleSdlEvent(Finger(SDL_FINGERDOWN, 3003, 0, 1), nullptr);  // reuses the freed id 1
    // The new touch comes last although its id is lower: the list follows the order in which
    // touches began.
    EXPECT_EQ(Frame(), "2:S@667,375 1:B@0,0");
}

TEST_F(InputTest, FocusLossCancelsActiveTouches) {
    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), nullptr);
    Frame();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleSdlEvent(focus, nullptr);
    // The cancel keeps the last position: y is 750 - 10 = 740.
    EXPECT_EQ(Frame(), "0:C@10,740");
    EXPECT_EQ(Frame(), "");
    // The button's later release is a stray: nothing starts or ends.
    Input::HandleSdlEvent(Mouse(SDL_MOUSEBUTTONUP, 10, 10), nullptr);
    EXPECT_EQ(Frame(), "");
}

TEST_F(InputTest, GetTouchOutOfRangeIsLoggedNotACrash) {
    // Cleared first so that earlier errors do not count towards the two expected here, and again
    // at the end so that these two do not reach a later test.
    Log::ResetCounts();
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(Input::GetTouch(-1).fingerId, 0);
    EXPECT_EQ(Log::ErrorCount(), 2);
    Log::ResetCounts();
}

}  // namespace
}  // namespace Engine

namespace Engine {
namespace {

// A full-screen layer takes the touches: a held stroke ends once as a cancel, a tap made under the
// layer never reaches the game, even when the layer goes while the finger is still down.
TEST_F(InputTest, ACaptureHidesTouchesFromTheGameButNotFromTheLayer) {
    bool capturing = false;
    Input::SetCapture([&] { return capturing; });
    Input::InjectPress(0, {10, 10});
    EXPECT_EQ(Frame(), "0:B@10,10");
    capturing = true;
    Input::InjectMove(0, {20, 10});
    // The cancel is reported at the position of the move from the same frame, not where the game
    // last saw the touch.
    EXPECT_EQ(Frame(), "0:C@20,10");
    EXPECT_TRUE(Input::IsCaptured());
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Frame(), "");
    // The finger is still down, so the raw list keeps it while the visible list is empty. An
    // ASSERT, because element 0 is read further down.
    ASSERT_EQ(Input::RawTouches().size(), 1u);
    Input::InjectRelease(0, {20, 10});
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(Input::RawTouches()[0].phase, TouchPhase::Ended);
    Input::InjectPress(1, {5, 5});
    EXPECT_EQ(Frame(), "");
    capturing = false;
    EXPECT_EQ(Frame(), "");  // began under the layer: hidden until it ends
    Input::InjectRelease(1, {5, 5});
    EXPECT_EQ(Frame(), "");
    Input::InjectPress(0, {7, 7});
    EXPECT_EQ(Frame(), "0:B@7,7");
    // Input::Reset keeps the capture, and this one refers to the local `capturing`, so it has to
    // be dropped before that variable goes out of scope.
    Input::SetCapture(nullptr);
}

}  // namespace
}  // namespace Engine
