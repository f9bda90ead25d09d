// The console as a finger reaches it: a real headless host, touches on the trigger button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/host/Host.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "lib/foundation/config/BasicConfig.h"
#include "sdk/console/DebugConsole.h"

namespace Plume {
namespace {

// The test is a timetable over 30 frames: the console is made in frame 2, pressed in 10, released
// in 13 and looked at in 20, which leaves it frames in between to handle each touch.
TEST(ConsoleTriggerTest, ATapOnTheTriggerOpensThePanel) {
    const auto dir = std::filesystem::temp_directory_path() / ("plume-trigger-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["Empty"]})";
    std::ofstream(dir / "scenes/Empty.json") << R"({"objects": []})";
    Zelk::BasicConfig::SetDebugModeOverride(true);
    // With the startup hooks off, the console comes from Init in frame 2 and not from a launch
    // entry.
    Engine::Runtime::SetStartupHooksEnabled(false);

    Engine::HostOptions options;
    options.headless = true;
    options.frames = 30;
    options.assetsRoot = dir.string();
    int frame = 0;
    // openedAfterTap starts false, so a run that ends before frame 20 fails.
    bool openedAfterTap = false, closedBeforeTap = true;
    Engine::Host::Run(options, [&] {
        Engine::Runtime::AddFrameHook(Engine::FramePhase::Update, [&] {
            ++frame;
            if (frame == 2) Sdk::Console::DebugConsole::Init();
            auto* console = Sdk::Console::DebugConsole::Current();
            if (!console) return;
            const Engine::Rect t = console->TriggerRect();  // GUI pixels, origin top-left
            // The rect counts y down from the top and the press counts it up from the bottom: on a
            // screen 1080 high, a centre at 40 is pressed at 1040.
            const Engine::Vector2 at{t.center().x,
                                     static_cast<float>(Engine::Screen::height()) - t.center().y};
            // Read before the press is injected in this same frame.
            if (frame == 10) closedBeforeTap = !console->IsPanelVisible();
            if (frame == 10) Engine::Input::InjectPress(0, at);
            if (frame == 13) Engine::Input::InjectRelease(0, at);
            if (frame == 20) openedAfterTap = console->IsPanelVisible();
        });
    });
    // Both settings are process-wide, so they are put back before the checks for the sake of later
    // tests.
    Engine::Runtime::SetStartupHooksEnabled(true);
    Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(closedBeforeTap);
    EXPECT_TRUE(openedAfterTap);
}

}  // namespace
}  // namespace Plume
