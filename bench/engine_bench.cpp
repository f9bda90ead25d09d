// Engine frame costs. Figures are read as ratios within one run (see each benchmark's note).
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {
class Counter : public Behaviour {
    ENGINE_TYPE(Counter, Behaviour, "Bench.Counter")
public:
    void Update() override { ++count; }
    int count = 0;
};
ENGINE_REGISTER_TYPE(Counter)

struct Plain {
    virtual ~Plain() = default;
    virtual void Update() { ++count; }
    int count = 0;
};
}  // namespace

// Baseline: 1,000 virtual calls over heap objects, the cost the update phase is compared with.
static void BM_PlainVirtualLoop1000(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<Plain>());
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoop1000);

// Baseline on the same objects: a plain loop of 1,000 virtual Update calls over the behaviours
// themselves, so both figures pay the same memory traffic and differ only by the engine's overhead.
static void BM_PlainVirtualLoopOverBehaviours1000(benchmark::State& state) {
    Testing::EngineHarness h;
    std::vector<Behaviour*> list;
    for (int i = 0; i < 1000; ++i) list.push_back(GameObject::Create("c")->AddComponent<Counter>());
    h.Step();
    for (auto _ : state) {
        for (Behaviour* b : list) b->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoopOverBehaviours1000);

// The update phase of a headless frame with 1,000 active behaviours (target: at most 3x the loop above).
static void BM_UpdatePhase1000Behaviours(benchmark::State& state) {
    Testing::EngineHarness h;
    for (int i = 0; i < 1000; ++i) GameObject::Create("c")->AddComponent<Counter>();
    h.Step();  // Start
    for (auto _ : state) {
        World::RunUpdates();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdatePhase1000Behaviours);

// A whole headless frame (no rendering) with the same 1,000 behaviours.
static void BM_HeadlessFrame1000Behaviours(benchmark::State& state) {
    Testing::EngineHarness h;
    for (int i = 0; i < 1000; ++i) GameObject::Create("c")->AddComponent<Counter>();
    h.Step();
    for (auto _ : state) h.Step();
}
BENCHMARK(BM_HeadlessFrame1000Behaviours);

// Loading a 1,000-object JSON scene (parse, build, wake, sceneLoaded).
static void BM_LoadScene1000Objects(benchmark::State& state) {
    Testing::EngineHarness h;
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
        objects.push_back({{"name", std::string("o").append(std::to_string(i))},
                           {"position", {i * 0.1, 0, 0}},
                           {"components", {{{"type", "Bench.Counter"}, {"fields", {{"enabled", true}}}}}}});
    h.WriteAsset("scenes/Big.json", nlohmann::json{{"objects", objects}}.dump());
    for (auto _ : state) {
        Scene* s = SceneManager::LoadSceneNow("Big");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadScene1000Objects)->Unit(benchmark::kMillisecond);
