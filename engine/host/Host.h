#pragma once
#include <functional>
#include <string>

namespace Engine {
class InputPlayer;
struct DeviceProfile;
class InputRecorder;
namespace Gfx {
class Display;
class ImGuiHost;
}  // namespace Gfx

struct HostOptions {
    bool headless = false;
    float fixedDeltaTime = 1.0f / 60.0f;  // headless frame delta
    bool fixedDelta = false;              // a window's frames advance by fixedDeltaTime too
    long long frames = -1;                // exit after this many frames; -1 = until quit
    std::string device = "desktop";
    // When set, this device in place of the profile named by `device` (a page's real viewport).
    // Borrowed for the run.
    const DeviceProfile* profile = nullptr;
    std::string screenshot;  // PNG of the last frame, written on exit
    std::string title = "Plume";
    std::string assetsRoot = "assets";
    bool render = true;  // headless runs render too (screenshots); benchmarks turn it off
    // Headless with a screenshot: draw only the frames a picture needs (the last one, and any a
    // capture asks for), not every frame.
    bool renderOnlyWhenAsked = false;
    float guiFontPixelSize = 18;
    // Borrowed for the run: touches injected at each frame's input (before window events are
    // applied), and the touches of each frame recorded once applied.
    InputPlayer* inputPlayer = nullptr;
    InputRecorder* inputRecorder = nullptr;
};

// Runs the engine in a window (60 frames per second, paced) or headless (fixed delta, no window,
// no sleeping): opens the display, wires input, drawing and the immediate-mode GUI into the frame
// loop, boots the first scene and steps until quit or the frame limit. Main thread only.
class Host {
public:
    // Returns the process exit code: 0 normally, 1 when the display or the first scene failed.
    // `beforeBoot` runs after the engine is initialized and before the start-up hooks. Where the
    // browser drives the frames it returns -1 at once: use Start there.
    static int Run(const HostOptions& options, const std::function<void()>& beforeBoot = {});
    // The same run, ending with `finished(exit code)`: called before Start returns on the desktop,
    // after the last frame in a page (whose frames come from the browser once Start returned).
    static void Start(const HostOptions& options, std::function<void()> beforeBoot,
                      std::function<void(int code)> finished);
    // Called once per frame by Run; exposed for tests that drive frames themselves.
    static Gfx::Display* CurrentDisplay();
    static Gfx::ImGuiHost* CurrentGui();
    // Ends Run after the current frame.
    static void RequestStop();
};

}  // namespace Engine
