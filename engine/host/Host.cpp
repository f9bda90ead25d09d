/*
 * Carries one engine run from start-up to exit code. Start puts the run's state in a shared
 * Session, whose Begin opens the display, initializes the runtime, hooks input and drawing into
 * its frame phases and boots. RunFrames then steps the runtime until ShouldContinue turns false,
 * and End writes the screenshot and takes everything down. Stop requests and signals only set
 * file-wide flags, which are read between frames, so a frame under way is finished first. Those
 * flags and the current display and GUI pointers are shared by the whole process, so runs must not
 * overlap.
 */
#include "engine/host/Host.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <memory>
#include <optional>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/ImGuiHost.h"
#include "engine/gfx/Screenshot.h"
#include "engine/host/FrameLoop.h"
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
// Both point into the running Session and own nothing. End clears them before it closes what they
// point to.
Gfx::Display* currentDisplay = nullptr;
Gfx::ImGuiHost* currentGui = nullptr;
bool stopRequested = false;

// SIGTERM and SIGINT end the frame loop after the current frame, so the trace is flushed and ends
// with `quit`. The handler puts the default action back first: a second signal ends the process at once.
volatile std::sig_atomic_t stopSignal = 0;

// Does no more than a signal handler may: it stores a flag and calls std::signal. Both signals are
// reset, so SIGINT after SIGTERM also ends the process.
extern "C" void OnStopSignal(int sig) {
    stopSignal = sig;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// Installs the handler for the life of a Session and puts back whatever actions the embedding
// program had. Copying is deleted because a copy would restore them a second time.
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

namespace {
// Everything one run owns. On the heap: in a page the run outlives the call that started it.
struct Session {
    HostOptions options;
    std::function<void()> beforeBoot;
    std::function<void(int)> finished;
    StopSignals signals;
    Gfx::Display display;
    Gfx::DisplaySettings ds;
    // Declared after `display` so that it is destroyed first: it was set up on that display's
    // renderer.
    Gfx::ImGuiHost gui;
    bool displayFailed = false;
    bool windowClosed = false;
    // A minimised or unfocused window reports a pause, as a phone does for an app in the background.
    WindowPause windowPause;
    int resize = 0;
    long long frame = 0;
    int code = 0;

    bool Begin();
    // `frame` counts finished frames: with `frames` = 3 this turns false once the third is done,
    // and with 0 before the first. A failed boot sets `code` and stops the run here too.
    bool ShouldContinue() const {
        return code == 0 && !stopRequested && !stopSignal && !Application::QuitRequested() && !windowClosed &&
               (options.frames < 0 || frame < options.frames);
    }
    int End();
};

// Returns false only when the display could not open, before the runtime is initialized, so End
// must not follow. A failed boot still returns true with `code` 1, because by then there is a
// runtime for End to shut down.
bool Session::Begin() {
    const DeviceProfile* profile = options.profile ? options.profile : DeviceProfile::Find(options.device);
    if (!profile) profile = &DeviceProfile::Default();
    Application::Reset();
    Application::SetWindowed(!options.headless);
    // Headless runs give the same trace every time: workers' answers land at fixed frames.
    Rx::MainThreadDispatcher::SetReproducible(options.headless);
    Application::SetDataPath(options.assetsRoot);
    Screen::Apply(*profile);

    ds.headless = options.headless;
    ds.renderWidth = Screen::width();
    ds.renderHeight = Screen::height();
    ds.title = options.title;
    // A windowed run opens its display even with `render` off; only a headless run can go without.
    const bool wantDisplay = options.render || !options.headless;
    if (wantDisplay && !display.Open(ds)) {
        Log::Errorf("{}", display.Error());
        return false;
    }
    if (display.IsOpen()) {
        Gfx::ImGuiHostSettings gs;
        gs.fontPixelSize = options.guiFontPixelSize;
        // Not fatal: the run goes on without a GUI, and the hooks below check for that.
        if (!gui.Init(display.GetRenderer(), gs)) Log::Warning("The immediate-mode GUI could not start");
    }
    currentDisplay = display.IsOpen() ? &display : nullptr;
    currentGui = gui.IsInitialized() ? &gui : nullptr;
    // A headless run that draws nothing still opens its display when something needs a picture
    // (a camera capture, a forced frame); it stays hidden and gets no GUI.
    RenderSystem::SetDisplayProvider([this]() -> Gfx::Display* {
        // `displayFailed` makes a failed opening final, so later requests return null without
        // trying and logging again.
        if (display.IsOpen() || displayFailed || !options.headless)
            return display.IsOpen() ? &display : nullptr;
        // Read again, since the resolution may have changed after Begin filled `ds`.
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

    // The listener captures this Session, so its id is kept for End to remove it.
    resize = Screen::resolutionChanged().Add([this](int w, int h) {
        if (display.IsOpen()) display.SetRenderSize(w, h);
    });

    // Order matters here: window events are handled first, the player's touches go in before
    // Input::BeginFrame, and the recorder reads the touches after it, under the same frame number.
    Runtime::AddFrameHook(FramePhase::PollInput, [this] {
        if (display.IsOpen()) {
            display.PollEvents([&](const SDL_Event& e) {
                if (e.type == SDL_QUIT) windowClosed = true;
                if (e.type == SDL_WINDOWEVENT) {
                    // Stays empty for window events that have no bearing on pausing, such as a
                    // move, so `windowPause` is left alone.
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
    // Draws the scene, then opens the GUI frame that the GUI hook below finishes with gui.Render()
    // before presenting.
    Runtime::AddFrameHook(
        FramePhase::Render,
        [this] {
            if (!RenderSystem::CurrentDisplay()) return;
            RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
            if (gui.IsInitialized()) {
                Gfx::PointerState ps;
                const int h = display.RenderHeight();
                // The first touch takes precedence over the mouse. Input measures y from the
                // bottom and the GUI from the top: at height 720, y = 700 becomes 20.
                if (Input::touchCount() > 0) {
                    Touch t = Input::GetTouch(0);
                    ps.x = t.position.x;
                    ps.y = static_cast<float>(h) - t.position.y;
                    // A touch that has just ended still passes its position with `down` false, so
                    // the GUI sees the release where the finger lifted.
                    ps.down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
                } else {
                    Vector2 m = Input::mousePosition();
                    ps.x = m.x;
                    ps.y = static_cast<float>(h) - m.y;
                    // Without a window there is no real mouse to show to the GUI.
                    ps.present = !options.headless;
                }
                gui.NewFrame(display.RenderWidth(), display.RenderHeight(), Time::unscaledDeltaTime(), ps);
            }
        },
        1000);
    Runtime::AddFrameHook(
        FramePhase::GUI,
        [this] {
            if (gui.IsInitialized()) gui.Render();
            display.Present();
        },
        1000);

    // Runs after the host's own hooks are registered and before anything boots.
    if (beforeBoot) beforeBoot();
    if (!Runtime::Boot()) code = 1;
    // The frame the loop will end after: by count, or because quitting was asked during it.
    Runtime::SetRenderWanted([this] {
        // `frame` grows only after Runtime::Step, hence the + 1: with `frames` = 3 it is 2 during
        // the last frame, and 2 + 1 >= 3 asks for the picture.
        return (options.frames >= 0 && frame + 1 >= options.frames) || stopRequested || stopSignal ||
               Application::QuitRequested();
    });
    return true;
}

// The order is binding: the screenshot needs the runtime and display alive, and the GUI must go
// before the display whose renderer it uses.
int Session::End() {
    if (stopSignal) Log::Infof("stopping on signal {}", static_cast<int>(stopSignal));
    if (!options.screenshot.empty()) {
        // Quitting asked after the frame's render point (or no frame at all): draw what stands.
        if (display.IsOpen() && Runtime::LastRenderedFrame() != Time::frameCount()) Runtime::RenderNow();
        if (!display.IsOpen() || !Gfx::Screenshot::SavePng(display, options.screenshot)) {
            Log::Errorf("screenshot '{}' could not be written", options.screenshot);
            // A lost screenshot fails an otherwise good run.
            if (code == 0) code = 1;
        }
    }
    Trace::Emit("quit");
    Screen::resolutionChanged().Remove(resize);
    Runtime::Shutdown();
    // The provider captures this Session and must not outlive it.
    RenderSystem::SetDisplayProvider({});
    currentDisplay = nullptr;
    currentGui = nullptr;
    gui.Shutdown();
    display.Close();
    return code;
}
}  // namespace

int Host::Run(const HostOptions& options, const std::function<void()>& beforeBoot) {
    int code = -1;
    Start(options, beforeBoot, [&](int c) { code = c; });
    return code;
}

void Host::Start(const HostOptions& options, std::function<void()> beforeBoot,
                 std::function<void(int code)> finished) {
    // Drops a request left from an earlier run. One made from `beforeBoot` or later counts.
    stopRequested = false;
    // SDL's own handlers would turn the signals into a window-close event and swallow a second one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The callbacks below hold copies of this pointer, which keep the Session alive if RunFrames
    // returns before the run is over.
    auto session = std::make_shared<Session>();
    session->options = options;
    session->beforeBoot = std::move(beforeBoot);
    session->finished = std::move(finished);
    if (!session->Begin()) {
        // End is skipped, so the failure is reported from here.
        if (session->finished) session->finished(1);
        return;
    }
    FrameLoopSettings loop;
    // Headless runs always use the fixed step, whatever `options.fixedDelta` says.
    loop.fixedDelta = options.headless || options.fixedDelta;
    loop.fixedDeltaTime = options.fixedDeltaTime;
    loop.unpaced = options.headless;
    auto end = [session] {
        const int code = session->End();
        if (session->finished) session->finished(code);
    };
    // RunFrames calls the frame before it checks anything, so a failed boot or `frames` = 0 has to
    // end here to step no frame at all.
    if (!session->ShouldContinue()) {
        end();
        return;
    }
    RunFrames(
        loop,
        [session](float dt) {
            Runtime::Step(dt);
            // Counted before the check, so `frames` = 1 stops after one step.
            ++session->frame;
            return session->ShouldContinue();
        },
        end);
}

}  // namespace Engine
