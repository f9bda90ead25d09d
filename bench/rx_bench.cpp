// Reactive streams: events through a Subject with a Where/Select chain, and the frame pump.
// The allocs_per_event counter proves that the hot path does not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/FramePump.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/Subject.h"

namespace {
std::atomic<int64_t> allocations{0};
}

// Out of line, so that the compiler does not pair an inlined free with a new expression.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Engine::Rx;

constexpr int EventsPerRun = 1'000'000;

void BM_SubjectWhereSelect(benchmark::State& state) {
    Subject<int> subject;
    int64_t sum = 0;
    auto sub = subject.AsObservable()
                   .Where([](int v) { return (v & 1) == 0; })
                   .Select([](int v) { return static_cast<int64_t>(v) * 3; })
                   .Subscribe([&sum](int64_t v) { sum += v; });
    int64_t allocs = 0;
    for (auto _ : state) {
        const int64_t before = allocations.load();
        for (int i = 0; i < EventsPerRun; ++i) subject.OnNext(i);
        allocs += allocations.load() - before;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * EventsPerRun);
    state.counters["allocs_per_event"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations() * EventsPerRun);
}
BENCHMARK(BM_SubjectWhereSelect)->Unit(benchmark::kMillisecond);

// The same work as a hand-written loop, for scale.
void BM_PlainLoopBaseline(benchmark::State& state) {
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < EventsPerRun; ++i) {
            benchmark::DoNotOptimize(i);
            if ((i & 1) == 0) sum += static_cast<int64_t>(i) * 3;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * EventsPerRun);
}
BENCHMARK(BM_PlainLoopBaseline)->Unit(benchmark::kMillisecond);

// One Update pump over many EveryUpdate subscriptions (state watchers, per-frame loops).
void BM_EveryUpdatePump(benchmark::State& state) {
    FramePump::Reset();
    CompositeDisposable subs;
    int64_t ticks = 0;
    for (int64_t i = 0; i < state.range(0); ++i) {
        EveryUpdate()
            .Where([](int64_t n) { return n >= 0; })
            .Subscribe([&ticks](int64_t) { ++ticks; })
            ->AddTo(subs);
    }
    int64_t allocs = 0;
    for (auto _ : state) {
        const int64_t before = allocations.load();
        FramePump::Update();
        allocs += allocations.load() - before;
    }
    benchmark::DoNotOptimize(ticks);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs_per_event"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations() * state.range(0));
    subs.Dispose();
    FramePump::Reset();
}
BENCHMARK(BM_EveryUpdatePump)->Arg(1000);

// Subscribing and disposing (per-subscription cost, which may allocate).
void BM_SubscribeDispose(benchmark::State& state) {
    Subject<int> subject;
    auto stream =
        subject.AsObservable().Where([](int v) { return v > 0; }).Select([](int v) { return v + 1; });
    for (auto _ : state) {
        auto sub = stream.Subscribe([](int) {});
        sub->Dispose();
    }
}
BENCHMARK(BM_SubscribeDispose);

}  // namespace
