/*
 * Boots an empty scene with the shipped panel and configuration, then works the debug menu through
 * injected touches and text. Start-up hooks are off, so each test picks the debug mode first and
 * then calls OnStartup itself. Input is read by a frame hook, so an injected press, move or
 * release takes effect only with the step that follows it. Results are read from GameConfig, the
 * row widgets and the captured trace.
 */
#include "game/debug/DebugMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameConfig.h"
#include "game/core/LaunchOptions.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

namespace Plume {
namespace {

// Returns the whole file as text. A file that cannot be opened gives an empty string and no error
// here, so a wrong path shows only once the text is used.
std::string Shipped(const std::string& relative) {
    std::ifstream in(Engine::Testing::EngineHarness::ShippedAssets() + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped panel and configuration over an empty scene, on the desktop screen, touches read
// once per frame as the host does.
class TuningPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen is fixed before anything is laid out, because the tap positions are computed
        // from it.
        Engine::Screen::Apply(*Engine::DeviceProfile::Find("desktop"));
        Engine::Input::Reset();
        h.WriteAsset("resources/DebugMenu.json", Shipped("resources/DebugMenu.json"));
        h.WriteAsset("resources/GameConfig.json", Shipped("resources/GameConfig.json"));
        // No fields are set: each test chooses debug mode through the override instead.
        h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type": "Zelk.BasicConfig", "fields": {}})");
        h.WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        h.WriteAsset("scenes/Empty.json", R"({"objects": []})");
        // Otherwise OnStartup could run during Boot, before the test has chosen the debug mode.
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot("Empty"));
        Engine::Runtime::AddFrameHook(
            Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);
        // The options are shared by the whole process, so TearDown sets this back to false for the
        // tests that follow.
        LaunchOptions::Current().debugMenu = true;
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        LaunchOptions::Current().debugMenu = false;
        Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
        Engine::Input::Reset();
        Engine::Screen::Reset();
    }
    // The layout is brought up to date first; after rows are added or folded, the old rectangle
    // would send the tap to the wrong place.
    static Engine::Vector2 Centre(Engine::Component* c) {
        Engine::UI::Canvas::ForceUpdateCanvases();
        Engine::Rect r = c->GetComponent<Engine::UI::RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Press and release go into separate frames, so the interface sees the finger down before it
    // sees it lifted.
    void Tap(Engine::Vector2 p) {
        Engine::Input::InjectPress(0, p);
        h.Step();
        Engine::Input::InjectRelease(0, p);
        h.Step();
    }
    // The index follows the order in which AddTuningPage adds rows: in "Crane", 0 is DescentSpeed
    // and 2 is OpenAngle. An unknown group or a row of another type gives null; an index past the
    // end throws.
    template <typename R>
    R* Row(Zelk::DebugMenuBase& menu, const std::string& group, size_t index) {
        for (const auto& [key, rows] : menu.Groups())
            if (key == group) return dynamic_cast<R*>(rows.at(index).get());
        return nullptr;
    }
    Engine::Testing::EngineHarness h;
};

TEST_F(TuningPageTest, OutsideDebugModeTheMenuStaysClosed) {
    Zelk::BasicConfig::SetDebugModeOverride(false);
    // The counter is not reset between tests, so the check compares with its value before the
    // call.
    const int warnings = Engine::Log::WarningCount();
    DebugMenu::OnStartup();
    EXPECT_EQ(Zelk::DebugMenuBase::Instance(), nullptr);
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 1);
}

TEST_F(TuningPageTest, TouchesFoldGroupsDragSlidersAndTypeValuesIntoTheGame) {
    Zelk::BasicConfig::SetDebugModeOverride(true);
    DebugMenu::OnStartup();
    auto* menu = dynamic_cast<DebugMenu*>(Zelk::DebugMenuBase::Instance());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Groups().size(), 3u);
    h.Step();
    GameConfig& config = *GameConfig::Instance();
    // Read before a row is touched, for comparison after the reset at the end.
    const float shippedSpeed = config.Crane.DescentSpeed;
    const int shippedAngle = config.Crane.OpenAngle;

    // Drag the descent speed's slider past its right end: the fastest crane.
    auto* speed = Row<Zelk::DebugMenuFloatContent>(*menu, "Crane", 0);
    ASSERT_NE(speed, nullptr);
    Engine::Vector2 from = Centre(speed->slider.get());
    Engine::Input::InjectPress(0, from);
    h.Step();
    Engine::Input::InjectMove(0, {from.x + 400, from.y});
    h.Step();
    Engine::Input::InjectRelease(0, {from.x + 400, from.y});
    h.Step(2);
    EXPECT_EQ(config.Crane.DescentSpeed, 10);
    // The text field must follow the slider, and it shows four decimals.
    EXPECT_EQ(speed->inputField->text(), "10.0000");

    // Type an angle: a tap focuses the field, return ends the edit.
    auto* angle = Row<Zelk::DebugMenuIntContent>(*menu, "Crane", 2);
    Tap(Centre(angle->inputField.get()));
    ASSERT_TRUE(angle->inputField->isFocused());
    // The two backspaces remove a two-digit shipped angle; with more digits, the rest would stay
    // in front of 45. The newline ends the edit.
    Engine::Input::InjectText("\b\b45\n");
    h.Step(2);
    EXPECT_EQ(config.Crane.OpenAngle, 45);

    // A tap on the header folds the crane rows; the line header moves up into their place.
    auto* lineHeader = menu->Header("Line");
    const float lineTop = Centre(lineHeader).y;
    Tap(Centre(menu->Header("Crane")));
    EXPECT_FALSE(speed->gameObject()->activeSelf());
    // Screen y grows upwards, so moving up means a larger value.
    EXPECT_GT(Centre(lineHeader).y, lineTop);

    // The reset button puts the shipped values back.
    Tap(Centre(menu->resetButton.get()));
    EXPECT_EQ(config.Crane.DescentSpeed, shippedSpeed);
    EXPECT_EQ(config.Crane.OpenAngle, shippedAngle);
    Tap(Centre(menu->closeButton.get()));
    EXPECT_FALSE(menu->IsShown());
    std::vector<std::string> whats;
    for (const auto& e : Engine::Trace::Captured())
        if (e["event"] == "debugMenu") whats.push_back(e["what"]);
    // Stops here if nothing was traced, since front() and back() need an element.
    ASSERT_FALSE(whats.empty());
    EXPECT_EQ(whats.front(), "opened");
    EXPECT_EQ(whats.back(), "closed");
    // A change need only appear somewhere between opening and closing; how many there are is not
    // checked.
    EXPECT_NE(std::find(whats.begin(), whats.end(), "changed"), whats.end());
}

}  // namespace
}  // namespace Plume
