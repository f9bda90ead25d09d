#pragma once
// Streams driven by the frame loop through FramePump. Each subscription takes a first step at
// once, inside Subscribe (ObserveEveryValueChanged reads its value there; TimerFrame(0) fires
// there), then one step per pump of its phase under FramePump's rule: subscribed before the
// phase's pump of this frame, it steps in this frame; subscribed during that pump, next frame.
// Timers in seconds add Time::deltaTime() (or unscaledDeltaTime()) at each Update pump.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/rx/FramePump.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"

namespace Engine::Rx {

// 0, 1, 2... : one value per pump of the phase, counted per subscription.
Observable<int64_t> EveryUpdate();
Observable<int64_t> EveryLateUpdate();
Observable<int64_t> EveryFixedUpdate();
Observable<int64_t> EveryEndOfFrame();

// 0 once `seconds` of (scaled or unscaled) frame time have accumulated, then completion.
// Zero or less fires at the first Update pump.
Observable<int64_t> Timer(double seconds, bool unscaled = false);
// 0, 1, 2... every `seconds` of frame time (at most one value per pump; time left over carries
// on, missed periods are dropped). Zero or less: every pump.
Observable<int64_t> Interval(double seconds, bool unscaled = false);
// 0 at the `frames`-th Update pump the subscription sees, then completion; frames <= 0 fires at
// once inside Subscribe. So TimerFrame(1) made during a frame's Update fires in the next frame.
Observable<int64_t> TimerFrame(int frames);
// 0, 1, 2... every `frames` Update pumps (at least 1).
Observable<int64_t> IntervalFrame(int frames);
// One Unit at the next Update pump, then completion (TimerFrame(1)).
Observable<Unit> NextFrame();

namespace Detail {

template <typename T, typename Step>
class StepTicker final : public FrameTicker {
public:
    StepTicker(ObserverPtr<T> o, Step s) : observer(std::move(o)), step(std::move(s)) {}
    bool Tick() override { return step.Tick(*observer); }

private:
    ObserverPtr<T> observer;
    Step step;
};

// A stream whose subscriptions copy `prototype` and run it: Start(observer) at subscription,
// Tick(observer) at each pump of `phase`; either returns false when the stream has ended.
template <typename T, typename Step>
Observable<T> MakeFrameStream(FramePhase phase, Step prototype) {
    return Observable<T>([phase, prototype](const ObserverPtr<T>& observer) -> DisposablePtr {
        Step step = prototype;
        if (!step.Start(*observer)) return Disposable::Empty;
        return FramePump::Add(phase, std::make_shared<StepTicker<T, Step>>(observer, std::move(step)));
    });
}

template <typename V, typename G, typename A>
struct ValueChangedStep {
    G getter;
    A alive;
    std::optional<V> last;

    bool Start(IObserver<V>& o) { return Poll(o); }
    bool Tick(IObserver<V>& o) { return Poll(o); }
    bool Poll(IObserver<V>& o) {
        if (!alive()) {
            o.OnCompleted();
            return false;
        }
        std::optional<V> now;
        try {
            now.emplace(getter());
        } catch (...) {
            o.OnError(std::current_exception());
            return false;
        }
        if (last && *last == *now) return true;
        last = std::move(now);
        o.OnNext(*last);
        return true;
    }
};

struct AlwaysAlive {
    bool operator()() const { return true; }
};

}  // namespace Detail

// Reads getter() once at subscription (and emits that value at once), then once per Update pump,
// emitting whenever the value differs from the last one emitted. Changes that come and go
// between two reads are not seen. With isAlive: completes at the first read where it is false
// (the watched object is gone).
template <typename G, typename A = Detail::AlwaysAlive, typename V = std::decay_t<std::invoke_result_t<G&>>>
Observable<V> ObserveEveryValueChanged(G getter, A isAlive = {}) {
    return Detail::MakeFrameStream<V>(
        FramePhase::Update, Detail::ValueChangedStep<V, G, A>{std::move(getter), std::move(isAlive), {}});
}

}  // namespace Engine::Rx
