#include "engine/host/Host.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/ImGuiHost.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/platform/WindowPause.h"
#include "engine/render/Renderers.h"
#include "engine/rx/MainThreadDispatcher.h"

namespace Engine {
namespace {
Gfx::Display* currentDisplay = nullptr;
Gfx::ImGuiHost* currentGui = nullptr;
bool stopRequested = false;

// SIGTERM and SIGINT end the frame loop after the current frame, so the trace is flushed and ends
// with `quit`. The handler puts the default action back first: a second signal ends the process at once.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int sig) {
    stopSignal = sig;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

class StopSignals {
public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &oldTerm);
        sigaction(SIGINT, &sa, &oldInt);
    }
    ~StopSignals() {
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGINT, &oldInt, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldTerm {
    }, oldInt{};
};
}  // namespace

Gfx::Display* Host::CurrentDisplay() {
    return currentDisplay;
}
Gfx::ImGuiHost* Host::CurrentGui() {
    return currentGui;
}
void Host::RequestStop() {
    stopRequested = true;
}

int Host::Run(const HostOptions& options, const std::function<void()>& beforeBoot) {
    stopRequested = false;
    // SDL's own handlers would turn the signals into a window-close event and swallow a second one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    StopSignals signals;
    const DeviceProfile* profile = DeviceProfile::Find(options.device);
    if (!profile) profile = &DeviceProfile::Default();
    Application::Reset();
    Application::SetWindowed(!options.headless);
    // Headless runs give the same trace every time: workers' answers land at fixed frames.
    Rx::MainThreadDispatcher::SetReproducible(options.headless);
    Application::SetDataPath(options.assetsRoot);
    Screen::Apply(*profile);

    Gfx::Display display;
    Gfx::DisplaySettings ds;
    ds.headless = options.headless;
    ds.renderWidth = Screen::width();
    ds.renderHeight = Screen::height();
    ds.title = options.title;
    const bool wantDisplay = options.render || !options.headless;
    if (wantDisplay && !display.Open(ds)) {
        Log::Errorf("{}", display.Error());
        return 1;
    }
    Gfx::ImGuiHost gui;
    if (display.IsOpen()) {
        Gfx::ImGuiHostSettings gs;
        gs.fontPixelSize = options.guiFontPixelSize;
        if (!gui.Init(display.GetRenderer(), gs)) Log::Warning("The immediate-mode GUI could not start");
    }
    currentDisplay = display.IsOpen() ? &display : nullptr;
    currentGui = gui.IsInitialized() ? &gui : nullptr;
    // A headless run that draws nothing still opens its display when something needs a picture
    // (a camera capture, a forced frame); it stays hidden and gets no GUI.
    bool displayFailed = false;
    RenderSystem::SetDisplayProvider([&]() -> Gfx::Display* {
        if (display.IsOpen() || displayFailed || !options.headless)
            return display.IsOpen() ? &display : nullptr;
        ds.renderWidth = Screen::width();
        ds.renderHeight = Screen::height();
        if (!display.Open(ds)) {
            displayFailed = true;
            Log::Errorf("{}", display.Error());
            return nullptr;
        }
        currentDisplay = &display;
        return &display;
    });

    RuntimeConfig config;
    config.assetsRoot = options.assetsRoot;
    config.render = display.IsOpen();
    config.renderOnDemand = options.headless && options.renderOnlyWhenAsked;
    Runtime::Initialize(config);

    auto resize = Screen::resolutionChanged().Add([&](int w, int h) {
        if (display.IsOpen()) display.SetRenderSize(w, h);
    });

    bool windowClosed = false;
    // A minimised or unfocused window reports a pause, as a phone does for an app in the background.
    WindowPause windowPause;
    Runtime::AddFrameHook(FramePhase::PollInput, [&] {
        if (display.IsOpen()) {
            display.PollEvents([&](const SDL_Event& e) {
                if (e.type == SDL_QUIT) windowClosed = true;
                if (e.type == SDL_WINDOWEVENT) {
                    std::optional<WindowPause::Event> w;
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_MINIMIZED:
                            w = WindowPause::Event::Minimized;
                            break;
                        case SDL_WINDOWEVENT_HIDDEN:
                            w = WindowPause::Event::Hidden;
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                            w = WindowPause::Event::Restored;
                            break;
                        case SDL_WINDOWEVENT_SHOWN:
                            w = WindowPause::Event::Shown;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            w = WindowPause::Event::FocusLost;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            w = WindowPause::Event::FocusGained;
                            break;
                        default:
                            break;
                    }
                    if (w) windowPause.Apply(*w);
                }
                Input::HandleSdlEvent(e, [&](float x, float y) { return display.WindowToRender(x, y); });
            });
            // Once per frame, after all its events: the hide-and-show of a window being set up is
            // no pause.
            if (!display.IsHeadless()) Application::SetPaused(windowPause.Paused());
        }
        if (options.inputPlayer) options.inputPlayer->Inject(Time::frameCount());
        Input::BeginFrame();
        if (options.inputRecorder) options.inputRecorder->Record(Time::frameCount(), Input::RawTouches());
    });
    Runtime::AddFrameHook(
        FramePhase::Render,
        [&] {
            if (!RenderSystem::CurrentDisplay()) return;
            RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
            if (gui.IsInitialized()) {
                Gfx::PointerState ps;
                const int h = display.RenderHeight();
                if (Input::touchCount() > 0) {
                    Touch t = Input::GetTouch(0);
                    ps.x = t.position.x;
                    ps.y = static_cast<float>(h) - t.position.y;
                    ps.down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
                } else {
                    Vector2 m = Input::mousePosition();
                    ps.x = m.x;
                    ps.y = static_cast<float>(h) - m.y;
                    ps.present = !options.headless;
                }
                gui.NewFrame(display.RenderWidth(), display.RenderHeight(), Time::unscaledDeltaTime(), ps);
            }
        },
        1000);
    Runtime::AddFrameHook(
        FramePhase::GUI,
        [&] {
            if (gui.IsInitialized()) gui.Render();
            display.Present();
        },
        1000);

    if (beforeBoot) beforeBoot();
    int code = 0;
    if (!Runtime::Boot()) code = 1;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto next = last;
    long long frame = 0;
    // The frame the loop will end after: by count, or because quitting was asked during it.
    Runtime::SetRenderWanted([&] {
        return (options.frames >= 0 && frame + 1 >= options.frames) || stopRequested || stopSignal ||
               Application::QuitRequested();
    });
    while (code == 0 && !stopRequested && !stopSignal && !Application::QuitRequested() && !windowClosed &&
           (options.frames < 0 || frame < options.frames)) {
        float dt = options.fixedDeltaTime;
        if (!options.headless) {
            int fps = Application::targetFrameRate();
            if (fps <= 0) fps = 60;
            auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            next += period;
            auto now = Clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > period * 4)
                next = now;  // fell far behind: don't sprint to catch up
            now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        Runtime::Step(dt);
        ++frame;
    }

    if (stopSignal) Log::Infof("stopping on signal {}", static_cast<int>(stopSignal));
    if (!options.screenshot.empty()) {
        // Quitting asked after the frame's render point (or no frame at all): draw what stands.
        if (display.IsOpen() && Runtime::LastRenderedFrame() != Time::frameCount()) Runtime::RenderNow();
        if (!display.IsOpen() || !Gfx::Screenshot::SavePng(display, options.screenshot)) {
            Log::Errorf("screenshot '{}' could not be written", options.screenshot);
            if (code == 0) code = 1;
        }
    }
    Trace::Emit("quit");
    Screen::resolutionChanged().Remove(resize);
    Runtime::Shutdown();
    RenderSystem::SetDisplayProvider({});
    currentDisplay = nullptr;
    currentGui = nullptr;
    gui.Shutdown();
    display.Close();
    return code;
}

}  // namespace Engine
