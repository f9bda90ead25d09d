#include "engine/core/Runtime.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Addressables.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/rx/FramePump.h"
#include "engine/rx/MainThreadDispatcher.h"
#include "engine/tasks/Scheduler.h"
#include "engine/web/WebRequest.h"

namespace Engine {
namespace {
// Shared between the hook list and the snapshots in RunHooks, so a function stays valid while it
// runs even if it removes its own hook. The flag tells a snapshot that the hook is gone.
struct HookBody {
    std::function<void()> fn;
    bool alive = true;
};

struct Hook {
    int id;
    int order;
    std::shared_ptr<HookBody> body;
};
struct Startup {
    StartupPhase phase;
    std::function<void()> fn;
    std::string name;
};
struct State {
    RuntimeConfig config;
    bool running = false;
    bool shuttingDown = false;
    std::array<std::vector<Hook>, static_cast<size_t>(FramePhase::Count)> hooks;
    // Not reset between runs, so an id left from an earlier run cannot match a later hook.
    // Starting at 1 leaves 0 free to mean no hook.
    int nextHook = 1;
    double fixedAccumulator = 0;
    bool renderRequested = false;
    std::function<bool()> renderWanted;
    long long lastRendered = -1;
};
State& S() {
    static State s;
    return s;
}
// A function-local static, so ENGINE_STARTUP lines in other source files can register before main
// in whatever order those files initialise.
std::vector<Startup>& Startups() {
    static std::vector<Startup> v;
    return v;
}
std::vector<std::function<void()>>& Resetters() {
    static std::vector<std::function<void()>> v;
    return v;
}

void RunHooks(FramePhase phase) {
    auto& list = S().hooks[static_cast<size_t>(phase)];
    // Hooks may add or remove hooks: run a snapshot, skipping those removed meanwhile (their owner
    // may be gone). The snapshot's storage is reused from frame to frame.
    static std::vector<std::shared_ptr<HookBody>> scratch[static_cast<size_t>(FramePhase::Count)];
    // A hook may re-enter its own phase, for example a Render hook that calls RenderNow. The
    // scratch list is being walked then, so the inner call uses a local list and leaves the flag
    // for the outer call to clear.
    static bool busy[static_cast<size_t>(FramePhase::Count)] = {};
    const size_t p = static_cast<size_t>(phase);
    std::vector<std::shared_ptr<HookBody>> nested;
    auto& run = busy[p] ? nested : scratch[p];
    const bool outer = !busy[p];
    busy[p] = true;
    run.clear();
    for (auto& h : list) run.push_back(h.body);
    for (auto& body : run) {
        if (!body->alive) continue;
        RunGuarded(body->fn, [] { return std::string("frame hook"); });
    }
    run.clear();
    if (outer) busy[p] = false;
}

void RunStartups(StartupPhase phase) {
    if (!S().config.runStartupHooks) return;
    // Copied, since a start-up function may register or clear others; one added here does not run
    // in this pass.
    auto list = Startups();
    for (auto& s : list) {
        if (s.phase != phase) continue;
        RunGuarded(s.fn, [&] { return "start-up hook " + s.name; });
    }
}
}  // namespace

void Runtime::Initialize(const RuntimeConfig& config) {
    State& s = S();
    s.config = config;
    s.running = true;
    s.fixedAccumulator = 0;
    s.renderRequested = false;
    s.renderWanted = nullptr;
    s.lastRendered = -1;
    Time::Reset();
    AssetDatabase::UnloadAll();
    World::Reset();
    AssetDatabase::SetRoot(config.assetsRoot);
    Addressables::Reset();
    SceneManager::Reset();
    Rx::FramePump::Reset();
    Tasks::Scheduler::Reset();
    // Last, because a resetter may add frame hooks or build on the modules reset above.
    for (auto& r : Resetters()) r();
}

bool Runtime::Boot(const std::string& firstScene) {
    RunStartups(StartupPhase::BeforeSceneLoad);
    std::string name = firstScene;
    if (name.empty()) {
        auto scenes = SceneManager::BuildScenes();
        if (scenes.empty()) {
            Log::Error("No scenes in build.json: nothing to load");
            return false;
        }
        name = scenes.front();
    }
    Scene* scene = SceneManager::LoadSceneNow(name, LoadSceneMode::Single);
    RunStartups(StartupPhase::AfterSceneLoad);
    return scene != nullptr;
}

void Runtime::Step(float unscaledDelta) {
    State& s = S();
    Time::State& t = Time::Mutable();
    if (unscaledDelta < 0) unscaledDelta = 0;
    ++t.frameCount;
    t.unscaledDeltaTime = unscaledDelta;
    t.unscaledTime += unscaledDelta;
    // The cap applies before the time scale: a 0.5 s frame with a cap of 1/3 and a scale of 2 adds
    // about 0.667 s, while unscaledTime gains the full 0.5.
    const float scaled = std::min(unscaledDelta, s.config.maximumDeltaTime) * t.timeScale;
    t.deltaTime = scaled;
    t.time += scaled;

    RunHooks(FramePhase::PollInput);
    // Transfers advance; those that finished report now, so this frame's code sees them.
    Web::WebRequest::PumpAll();

    // What is left over carries into the next frame. With a fixed step of 0.02 s and 1/60 s
    // frames, the first frame reaches 0.0167 and runs no step, the second reaches 0.0333, runs one
    // and keeps 0.0133, and the sixth ends near zero: five steps in six frames.
    s.fixedAccumulator += scaled;
    // Small epsilon: 1/60 s frames must give a step every 1.2 frames, not drift by rounding.
    while (s.fixedAccumulator + 1e-7 >= t.fixedDeltaTime) {
        s.fixedAccumulator -= t.fixedDeltaTime;
        t.inFixedStep = true;
        // Code inside the step reads deltaTime as the fixed length; the frame's own value is put
        // back afterwards for the updates below.
        const float frameDelta = t.deltaTime;
        t.deltaTime = t.fixedDeltaTime;
        World::RunFixedUpdates();
        Rx::FramePump::FixedUpdate();
        RunHooks(FramePhase::FixedStep);
        t.deltaTime = frameDelta;
        t.inFixedStep = false;
    }
    RunHooks(FramePhase::AfterFixed);

    World::RunStarts();
    World::RunUpdates();
    // Streams first (a stream subscribed in Start fires in this frame's update), then
    // coroutines, then asset loads requested so far, then work posted by other threads.
    Rx::FramePump::Update();
    Tasks::Scheduler::Update();
    Addressables::Pump();
    Rx::MainThreadDispatcher::Drain();
    RunHooks(FramePhase::Update);
    World::RunLateUpdates();
    Rx::FramePump::LateUpdate();
    RunHooks(FramePhase::LateUpdate);
    if (s.config.render &&
        (!s.config.renderOnDemand || s.renderRequested || (s.renderWanted && s.renderWanted()))) {
        RenderNow();
    } else if (!s.config.render && s.renderRequested) {
        // A run that draws nothing, asked for a picture: the world and the interface only.
        s.renderRequested = false;
        s.lastRendered = Time::frameCount();
        RunHooks(FramePhase::Render);
    }
    Rx::FramePump::EndOfFrame();
    RunHooks(FramePhase::EndOfFrame);
    // Destroys queued during the frame are handled before scenes change; the second call handles
    // those queued while scenes load and unload.
    World::ProcessDestroys();
    SceneManager::ProcessPending();
    World::ProcessDestroys();
}

void Runtime::Shutdown() {
    State& s = S();
    s.shuttingDown = true;
    s.renderWanted = nullptr;
    Rx::FramePump::Reset();
    Tasks::Scheduler::Reset();
    AssetDatabase::UnloadAll();
    World::Reset();
    Addressables::Reset();
    SceneManager::Reset();
    for (auto& list : s.hooks) {
        // If a hook called Shutdown, a snapshot in RunHooks still holds these bodies, and the flag
        // makes it skip the rest.
        for (auto& h : list) h.body->alive = false;
        list.clear();
    }
    s.running = false;
    s.shuttingDown = false;
}

bool Runtime::IsRunning() {
    return S().running;
}
bool Runtime::IsShuttingDown() {
    return S().shuttingDown;
}
const RuntimeConfig& Runtime::Config() {
    return S().config;
}
void Runtime::SetRendering(bool on, bool onDemand) {
    S().config.render = on;
    S().config.renderOnDemand = onDemand;
}
void Runtime::RequestRender() {
    S().renderRequested = true;
}
void Runtime::SetRenderWanted(std::function<bool()> wanted) {
    S().renderWanted = std::move(wanted);
}
long long Runtime::LastRenderedFrame() {
    return S().lastRendered;
}

void Runtime::RenderNow() {
    State& s = S();
    // Cleared before drawing, so a request made by a Render or GUI hook stands for the next frame.
    s.renderRequested = false;
    s.lastRendered = Time::frameCount();
    RunHooks(FramePhase::Render);
    World::RunGUI();
    RunHooks(FramePhase::GUI);
}

Runtime::HookId Runtime::AddFrameHook(FramePhase phase, std::function<void()> fn, int order) {
    State& s = S();
    auto& list = s.hooks[static_cast<size_t>(phase)];
    int id = s.nextHook++;
    list.push_back({id, order, std::make_shared<HookBody>(HookBody{std::move(fn)})});
    std::stable_sort(list.begin(), list.end(),
                     [](const Hook& a, const Hook& b) { return a.order < b.order; });
    return id;
}

void Runtime::RemoveFrameHook(HookId id) {
    for (auto& list : S().hooks)
        std::erase_if(list, [&](const Hook& h) {
            if (h.id != id) return false;
            h.body->alive = false;
            return true;
        });
}

void Runtime::SetStartupHooksEnabled(bool on) {
    S().config.runStartupHooks = on;
}

void Runtime::RegisterStartup(StartupPhase phase, std::function<void()> fn, const char* name) {
    Startups().push_back({phase, std::move(fn), name ? name : ""});
}

void Runtime::ClearStartupHooks() {
    Startups().clear();
}

void Runtime::RegisterResetter(std::function<void()> fn) {
    Resetters().push_back(std::move(fn));
}

}  // namespace Engine
