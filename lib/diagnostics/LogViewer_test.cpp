/*
 * Tests the log viewer at three depths: the opening gesture through injected touches alone, the
 * layout as plain arithmetic, and the drawn overlay on a headless display whose pixels and buttons
 * are checked. Touches are injected in screen pixels with y up, while the layout counts y down
 * from the top, so the drawing tests convert between the two. Each press, move or release is
 * followed by a step, because the viewer sees touches once per frame.
 */
#include "lib/diagnostics/LogViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/gfx/Display.h"
#include "engine/gfx/ImGuiHost.h"
#include "engine/gfx/Screenshot.h"
#include "lib/diagnostics/DiagnosticsTestSupport.h"
#include "lib/diagnostics/ZelkDebug.h"

namespace Zelk::Tests {
namespace {

using Engine::Input;
using Engine::Vector2;

class LogViewerGestureTest : public DebugLogTest {
protected:
    // Initialised after the base constructor, which resets the screen, so the width below is read
    // from the fresh state.
    LogViewer* viewer = LogViewer::CreateInstance();
    float width = static_cast<float>(Engine::Screen::width());
};

TEST_F(LogViewerGestureTest, OpensOnOneSwipeFromTheLeftBandToTheRightBand) {
    struct Case {
        const char* what;
        float startX;
        float endX;
        bool opens;
    } cases[] = {
        {"from x=50 to the right band", 50, -50, true},
        {"from x=150", 150, -50, false},
        {"from the left band, stopping short of the right band", 50, -150, false},
        {"from x=99 to x=width-99", 99, -99, true},
        {"from x=100 (outside the band)", 100, -50, false},
    };
    // endX is an offset from the screen width, so -50 ends 50 pixels inside the right edge.
    // Starting at 100 fails because the band is x below 100, and 99 is the last whole pixel that
    // counts.
    for (const Case& c : cases) {
        // A case that opened the viewer would leave it open, and an open viewer takes no gestures,
        // so each case starts closed.
        viewer->Reset();
        Input::InjectPress(0, {c.startX, 300});
        h.Step();
        // The middle of the screen lies in neither band, so this step must change nothing: a
        // started gesture stays started.
        Input::InjectMove(0, {width / 2, 300});
        h.Step();
        Input::InjectMove(0, {width + c.endX, 300});
        h.Step();
        EXPECT_EQ(viewer->IsShowLog(), c.opens) << c.what;
        Input::InjectRelease(0, {width + c.endX, 300});
        h.Step();
        EXPECT_EQ(viewer->IsShowLog(), c.opens) << c.what << ": once open, a release does not close it";
        h.Step();
    }
}

TEST_F(LogViewerGestureTest, ReleaseBetweenTheBandsForgetsTheStart) {
    Input::InjectPress(0, {40, 300});
    h.Step();
    EXPECT_TRUE(viewer->IsLeftOver());
    Input::InjectRelease(0, {40, 300});
    h.Step();
    EXPECT_FALSE(viewer->IsLeftOver());
    // This press alone is in the right band. Had the release not cleared the start, it would open
    // the viewer.
    Input::InjectPress(0, {width - 20, 300});
    h.Step();
    EXPECT_FALSE(viewer->IsShowLog());
}

TEST_F(LogViewerGestureTest, CloseButtonActionClosesAndResetClearsEveryLog) {
    ZelkDebug& basic = ZelkDebug::BasicLogObject();
    ZelkDebug other("Other", true);
    basic.AddLog("a");
    other.AddKey("k", "v");
    Input::InjectPress(0, {10, 10});
    h.Step();
    Input::InjectMove(0, {width - 10, 10});
    h.Step();
    ASSERT_TRUE(viewer->IsShowLog());
    // The test adds neither log to the viewer by hand, so both being cleared shows that both are
    // in its list. Only the heading line of the output remains.
    viewer->ResetLogs();
    EXPECT_EQ(basic.Output(), "LogName: BasicLog\n");
    EXPECT_EQ(other.Output(), "LogName: Other\n");
    viewer->Close();
    // Both flags must be down, or a touch in the right band would open the viewer again straight
    // away.
    EXPECT_FALSE(viewer->IsShowLog());
    EXPECT_FALSE(viewer->IsLeftOver());
}

TEST(LogViewerLayoutTest, RectanglesFollowTheScreen) {
    // Needs no engine, as the layout depends on nothing but the two sizes: 1334 - 140 = 1194 and
    // 750 - 80 = 670.
    LogViewer::Layout l = LogViewer::ComputeLayout(1334, 750);
    EXPECT_EQ(l.resetButton, (Engine::Rect{1254, 670, 78, 38}));
    EXPECT_EQ(l.closeButton, (Engine::Rect{1254, 710, 78, 38}));
    EXPECT_FLOAT_EQ(l.logBoxWidth, 1194);
    EXPECT_FLOAT_EQ(l.groupHeight, 750);
    EXPECT_EQ(l.logButtonSize, (Vector2{150, 80}));
}

// The viewer drawn for real: a headless display and the GUI host wired into the frame loop as the
// app's host does it.
class LogViewerDrawTest : public DebugLogTest {
protected:
    LogViewerDrawTest() {
        Engine::Gfx::DisplaySettings s;
        s.headless = true;
        s.renderWidth = Engine::Screen::width();
        s.renderHeight = Engine::Screen::height();
        // The GUI host takes the display's renderer, so it is set up only when the display opened.
        // The result is kept and asserted in each test, since a constructor can't use ASSERT.
        opened = display.Open(s) && gui.Init(display.GetRenderer());
        Engine::Runtime::SetRendering(true);
        // This hook opens the GUI frame and the one below ends and presents it. The viewer's OnGUI
        // has to run between them, as it draws nothing outside an open frame.
        Engine::Runtime::AddFrameHook(Engine::FramePhase::Render, [this] {
            display.GetRenderer().Clear(Engine::Color::black());
            Engine::Gfx::PointerState ps;
            const float height = static_cast<float>(display.RenderHeight());
            if (Input::touchCount() > 0) {
                Engine::Touch t = Input::GetTouch(0);
                // The GUI wants y from the top. The last value tells whether the pointer is down:
                // in the frame where a touch ends it is false but the position is still given,
                // which lets a button see the release over itself.
                ps = {t.position.x, height - t.position.y,
                      t.phase != Engine::TouchPhase::Ended && t.phase != Engine::TouchPhase::Canceled};
            } else {
                ps.present = false;
            }
            gui.NewFrame(display.RenderWidth(), display.RenderHeight(), 1.0f / 60, ps);
        });
        Engine::Runtime::AddFrameHook(Engine::FramePhase::GUI, [this] {
            gui.Render();
            display.Present();
        });
    }
    ~LogViewerDrawTest() override {
        Engine::Runtime::SetRendering(false);
        // The GUI host goes before the display, whose renderer it was set up with.
        gui.Shutdown();
        display.Close();
    }

    // Screen pixels (origin bottom-left) of a GUI point (origin top-left).
    Vector2 ScreenPoint(float guiX, float guiY) const {
        // On a screen 750 high, the GUI point (1293, 729) becomes (1293, 21).
        return {guiX, static_cast<float>(display.RenderHeight()) - guiY};
    }
    // Starts at x = 160 to leave out the 150 wide log buttons, so what is counted comes from the
    // text view and not from the list.
    int CountPixels(bool (*want)(Engine::Gfx::Color32)) {
        auto surface = Engine::Gfx::Screenshot::Capture(display);
        int n = 0;
        for (int y = 0; y < display.RenderHeight(); ++y)
            for (int x = 160; x < display.RenderWidth(); ++x)
                n += want(Engine::Gfx::Screenshot::PixelAt(surface.get(), x, y));
        return n;
    }

    Engine::Gfx::Display display;
    Engine::Gfx::ImGuiHost gui;
    bool opened = false;
};

TEST_F(LogViewerDrawTest, EdgeSwipeOpensTheViewerShowingColouredLevels) {
    ASSERT_TRUE(opened) << display.Error();
    ZelkDebug::Log("Boot finished in 0.42 s");
    ZelkDebug::LogKey("stage", 12);
    ZelkDebug::LogKey("device", "desktop");
    ZelkDebug::LogWarningFormat("Banner not ready after {0} s", 3);
    ZelkDebug::LogError("Manifest hash mismatch: expected 9f2c, got 11ab");
    ZelkDebug::BasicLogObject().AddLine();
    ZelkDebug::LogFormat("Loaded {0} stages", 40);
    ZelkDebug other("Zelk.AssetBundle.AssetBundleLog", true);
    other.AddLog("bundle stage_01 cached");

    const float width = static_cast<float>(Engine::Screen::width());
    h.Step();
    // The test never creates the viewer itself, so it must exist by now through the logging above.
    ASSERT_NE(LogViewer::Instance(), nullptr);
    EXPECT_FALSE(LogViewer::Instance()->IsShowLog());
    Input::InjectPress(0, {30, 400});
    h.Step();
    // Only the last position is in the right band; the first two pass through the middle with the
    // gesture still pending.
    for (float x : {300.0f, 700.0f, width - 40}) {
        Input::InjectMove(0, {x, 400});
        h.Step();
    }
    EXPECT_TRUE(LogViewer::Instance()->IsShowLog());
    Input::InjectRelease(0, {width - 40, 400});
    h.Step(2);
    ASSERT_TRUE(LogViewer::Instance()->IsShowLog());

    // Markup shows as colour: yellow and red text appear in the text box.
    const int yellow = CountPixels([](Engine::Gfx::Color32 c) { return c.r > 200 && c.g > 200 && c.b < 80; });
    // Green is kept under 60 so that yellow text isn't counted as red. White and grey text pass
    // neither test, having as much blue as red.
    const int red = CountPixels([](Engine::Gfx::Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; });
    // A handful of pixels could be stray edges, so more than 20 are asked for as a sign of real
    // text.
    EXPECT_GT(yellow, 20);
    EXPECT_GT(red, 20);

    // The fallback matters, because building a std::string from the null that getenv gives for an
    // unset variable is undefined.
    std::string docs = std::string(std::getenv("PLUME_SOURCE_DIR") ? std::getenv("PLUME_SOURCE_DIR") : ".") +
                       "/docs/screenshots";
    std::filesystem::create_directories(docs);
    EXPECT_TRUE(Engine::Gfx::Screenshot::SavePng(display, docs + "/log-viewer.png"));

    // The Close button, pressed and released through the GUI.
    const auto close =
        LogViewer::ComputeLayout(width, static_cast<float>(Engine::Screen::height())).closeButton;
    // Aims at the middle of the button. The press and the release get a frame each, because the
    // button fires on a release over the place where it was pressed.
    const Vector2 p = ScreenPoint(close.x + close.width / 2, close.y + close.height / 2);
    Input::InjectPress(0, p);
    h.Step();
    Input::InjectRelease(0, p);
    h.Step();
    EXPECT_FALSE(LogViewer::Instance()->IsShowLog());
}

TEST_F(LogViewerDrawTest, LogButtonsSwitchTheShownLogAndResetClearsAll) {
    ASSERT_TRUE(opened) << display.Error();
    ZelkDebug::Log("basic line");
    ZelkDebug other("Other", true);
    other.AddLog("other line");
    LogViewer* viewer = LogViewer::Instance();
    const float width = static_cast<float>(Engine::Screen::width());
    Input::InjectPress(0, {30, 400});
    h.Step();
    Input::InjectMove(0, {width - 30, 400});
    h.Step();
    Input::InjectRelease(0, {width - 30, 400});
    h.Step(2);
    ASSERT_TRUE(viewer->IsShowLog());
    // The basic log is shown without being picked, so the switch below starts from a known one.
    ASSERT_EQ(viewer->ShowLog(), &ZelkDebug::BasicLogObject());

    // Takes a point in layout coordinates. The extra frame after the release lets the GUI act on
    // the click before the result is checked.
    auto click = [&](Vector2 guiPoint) {
        const Vector2 p = ScreenPoint(guiPoint.x, guiPoint.y);
        Input::InjectPress(0, p);
        h.Step();
        Input::InjectRelease(0, p);
        h.Step(2);
    };
    // The second log button sits below the first (80 high) in the left column.
    click({80, 130});
    EXPECT_EQ(viewer->ShowLog(), &other);
    const auto reset =
        LogViewer::ComputeLayout(width, static_cast<float>(Engine::Screen::height())).resetButton;
    // Half of 78 and half of 38, the middle of the Reset button.
    click({reset.x + 39, reset.y + 19});
    EXPECT_TRUE(other.Logs().empty());
    EXPECT_TRUE(ZelkDebug::BasicLogObject().Logs().empty());
    // Reset empties the logs but leaves the overlay open; only Close ends it.
    EXPECT_TRUE(viewer->IsShowLog());
}

}  // namespace
}  // namespace Zelk::Tests
