#pragma once
#include <functional>
#include <string>

namespace Engine {

// Where a module's per-frame work runs inside a frame (see docs/FRAME.md).
enum class FramePhase {
    PollInput,   // first: input for this frame
    FixedStep,   // once per physics step, after the behaviours' FixedUpdate
    AfterFixed,  // once per frame after the steps (trigger and contact callbacks)
    Update,      // after the behaviours' Update: streams, tasks, asset loads, posted work
    LateUpdate,  // after the behaviours' LateUpdate
    Render,      // drawing (skipped when rendering is off)
    GUI,         // immediate-mode overlays, after the world render
    EndOfFrame,  // before scene loads and destroys take effect
    Count
};

enum class StartupPhase { BeforeSceneLoad, AfterSceneLoad };

struct RuntimeConfig {
    std::string assetsRoot = "assets";
    bool render = false;
    // With render: draw only the frames that ask for it (RequestRender, or the wanted-test at the
    // render point). Headless pictures need only the frame they show.
    bool renderOnDemand = false;
    // Longest delta one frame may add to scaled time, as the engine this game was designed on caps it.
    float maximumDeltaTime = 1.0f / 3.0f;
    // Off for tests that boot a scene of their own without the game's start-up work.
    bool runStartupHooks = true;
};

// The frame loop. The app (or a test harness) calls Initialize, Boot, then Step once per frame.
// Main thread only.
class Runtime {
public:
    static void Initialize(const RuntimeConfig& config);
    // Start-up hooks (BeforeSceneLoad), the first scene (or `firstScene`), then AfterSceneLoad hooks.
    static bool Boot(const std::string& firstScene = {});
    // One frame of `unscaledDelta` seconds.
    static void Step(float unscaledDelta);
    // Destroys every scene and object; clears hooks added with AddFrameHook (not startup hooks).
    static void Shutdown();
    static bool IsRunning();
    // True while Shutdown tears the scenes down (OnDestroy of everything runs then).
    static bool IsShuttingDown();
    static const RuntimeConfig& Config();
    static void SetRendering(bool on, bool onDemand = false);
    // Draws this frame if its render point is still ahead, else the next one: in on-demand mode,
    // and also while rendering is off (then the Render phase alone runs, without the GUI phases).
    static void RequestRender();
    // In on-demand mode, asked at each render point: true draws the frame.
    static void SetRenderWanted(std::function<bool()> wanted);
    // The Render and GUI phases now, outside a step: a picture of the world as it stands.
    static void RenderNow();
    // Frame count of the last frame drawn; -1 before any.
    static long long LastRenderedFrame();
    static void SetStartupHooksEnabled(bool on);

    using HookId = int;
    static HookId AddFrameHook(FramePhase phase, std::function<void()> fn, int order = 0);
    static void RemoveFrameHook(HookId id);

    // Functions registered before main() (ENGINE_STARTUP) or by the app before Boot.
    static void RegisterStartup(StartupPhase phase, std::function<void()> fn, const char* name = "");
    // Registrations made since the last call that are app-level, for tests to clear.
    static void ClearStartupHooks();
    // Run on every Initialize: modules that keep per-run state reset themselves here.
    static void RegisterResetter(std::function<void()> fn);
};

}  // namespace Engine

#define ENGINE_STARTUP(PHASE, FN) ENGINE_STARTUP_I(PHASE, FN, __COUNTER__)
#define ENGINE_STARTUP_I(PHASE, FN, N) ENGINE_STARTUP_II(PHASE, FN, N)
#define ENGINE_STARTUP_II(PHASE, FN, N)                                             \
    namespace {                                                                     \
    const bool engineStartup##N = [] {                                              \
        ::Engine::Runtime::RegisterStartup(::Engine::StartupPhase::PHASE, FN, #FN); \
        return true;                                                                \
    }();                                                                            \
    }
