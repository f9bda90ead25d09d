// Soak: 20,000 autoplay attempts (PLUME_SOAK_ATTEMPTS to change) of the shipped game in one process, headless
// at 1/60 s, debug off. Reports resident memory at attempt 100 and at the end (the end must stay within 1 MB
// of it) and the error lines written. Not part of the default run: it takes a while.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include <box2d/box2d.h>
#include "bench/ResidentMemory.h"
#include "engine/base/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentSettings.h"
#include "game/core/InGameManager.h"
#include "game/core/LaunchOptions.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "tests/support/EngineHarness.h"

namespace {

using Bench::ResidentMiB;

void BM_AutoplaySoak(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int attempts = static_cast<int>(state.range(0));
    if (const char* n = std::getenv("PLUME_SOAK_ATTEMPTS"); n && std::atoi(n) > 100) attempts = std::atoi(n);
    char dir[] = "/tmp/plume-soak-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp folder");
        return;
    }
    Engine::PersistentSettings::Reset(std::string(dir) + "/settings.json");
    Zelk::SaveKey::SetProvider([] { return std::string("PlumeSoakKey0123-not-used-past-16"); });
    for (auto _ : state) {
        Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
        Engine::Runtime::AddFrameHook(
            Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);
        Plume::LaunchOptions::Current().autoplay = true;
        Zelk::BasicConfig::SetDebugModeOverride(false);
        Plume::InGameManager::ResetAttemptCount();
        Engine::Log::ResetCounts();
        h.Boot();
        double at100 = 0;
        int bodiesAt100 = 0;
        size_t objectsAt100 = 0;
        long long frames = 0;
        while (Plume::InGameManager::EndedAttemptCount() < attempts && frames < attempts * 3000LL) {
            h.Step();
            ++frames;
            if (at100 == 0 && Plume::InGameManager::EndedAttemptCount() >= 100) {
                at100 = ResidentMiB();
                bodiesAt100 = Engine::PhysicsWorld::Box2DWorld()->GetBodyCount();
                objectsAt100 = Engine::ObjectTable::LiveCount();
            }
        }
        const double end = ResidentMiB();
        state.counters["attempts"] = Plume::InGameManager::EndedAttemptCount();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["rss_at_100_MiB"] = at100;
        state.counters["rss_end_MiB"] = end;
        state.counters["rss_growth_MiB"] = end - at100;
        state.counters["errors"] = Engine::Log::ErrorCount();
        // Bodies in the physics world at the same moments: a body left behind per attempt shows here.
        state.counters["bodies_at_100"] = bodiesAt100;
        state.counters["bodies_end"] = Engine::PhysicsWorld::Box2DWorld()->GetBodyCount();
        state.counters["objects_at_100"] = static_cast<double>(objectsAt100);
        state.counters["objects_end"] = static_cast<double>(Engine::ObjectTable::LiveCount());
    }
    Zelk::SaveKey::SetProvider(nullptr);
    Engine::PersistentSettings::Reset();
    std::string cmd = std::string("rm -rf ") + dir;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("temp folder left behind");
}
BENCHMARK(BM_AutoplaySoak)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
