/*
 * Builds the time and frame-count streams from small step structs, each handed to MakeFrameStream
 * with the phase it runs in. A step keeps its own progress and sends values from Tick. Start and
 * Tick return true to go on, and false once the step has sent completion. The counting and
 * interval steps never complete by themselves.
 */
#include "engine/rx/FrameStreams.h"

#include <cmath>

#include "engine/base/Time.h"

namespace Engine::Rx {
namespace {

using Detail::MakeFrameStream;

double FrameDelta(bool unscaled) {
    return unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
}

struct CountStep {
    int64_t count = 0;
    bool Start(IObserver<int64_t>&) { return true; }
    bool Tick(IObserver<int64_t>& o) {
        o.OnNext(count++);
        return true;
    }
};

struct TimerStep {
    double due;
    bool unscaled;
    double elapsed = 0;
    bool Start(IObserver<int64_t>&) { return true; }
    bool Tick(IObserver<int64_t>& o) {
        // Time is added before the test, so a due of 0 fires on the first tick, not in Start. With
        // due 0.05 and frames of 0.02, the third tick fires at 0.06.
        elapsed += FrameDelta(unscaled);
        if (elapsed < due) return true;
        o.OnNext(0);
        o.OnCompleted();
        return false;
    }
};

struct IntervalStep {
    double period;
    bool unscaled;
    double elapsed = 0;
    int64_t count = 0;
    bool Start(IObserver<int64_t>&) { return true; }
    bool Tick(IObserver<int64_t>& o) {
        // A period of zero or less sends on every tick and keeps fmod away from a zero divisor.
        if (period > 0) {
            elapsed += FrameDelta(unscaled);
            if (elapsed < period) return true;
            // Keeps the remainder so the rhythm does not drift, but sends one value however many
            // periods passed: period 0.1 and a frame of 0.25 give one value and leave 0.05.
            elapsed = std::fmod(elapsed, period);
        }
        o.OnNext(count++);
        return true;
    }
};

template <typename T, typename V>
struct TimerFrameStep {
    int due;
    V value;
    int seen = 0;
    // A due of zero or less fires here, before any tick. Otherwise due 3 waits through two ticks
    // and fires on the third; Fire returns false, which ends the step.
    bool Start(IObserver<T>& o) { return due > 0 || Fire(o); }
    bool Tick(IObserver<T>& o) { return ++seen < due || Fire(o); }
    bool Fire(IObserver<T>& o) {
        o.OnNext(value);
        o.OnCompleted();
        return false;
    }
};

struct IntervalFrameStep {
    int period;
    int seen = 0;
    int64_t count = 0;
    bool Start(IObserver<int64_t>&) { return true; }
    bool Tick(IObserver<int64_t>& o) {
        // With period 3, ticks 3, 6 and 9 send 0, 1 and 2.
        if (++seen < period) return true;
        seen = 0;
        o.OnNext(count++);
        return true;
    }
};

}  // namespace

Observable<int64_t> EveryUpdate() {
    return MakeFrameStream<int64_t>(FramePhase::Update, CountStep{});
}
Observable<int64_t> EveryLateUpdate() {
    return MakeFrameStream<int64_t>(FramePhase::LateUpdate, CountStep{});
}
Observable<int64_t> EveryFixedUpdate() {
    return MakeFrameStream<int64_t>(FramePhase::FixedUpdate, CountStep{});
}
Observable<int64_t> EveryEndOfFrame() {
    return MakeFrameStream<int64_t>(FramePhase::EndOfFrame, CountStep{});
}

Observable<int64_t> Timer(double seconds, bool unscaled) {
    return MakeFrameStream<int64_t>(FramePhase::Update, TimerStep{seconds, unscaled});
}

Observable<int64_t> Interval(double seconds, bool unscaled) {
    return MakeFrameStream<int64_t>(FramePhase::Update, IntervalStep{seconds, unscaled});
}

Observable<int64_t> TimerFrame(int frames) {
    return MakeFrameStream<int64_t>(FramePhase::Update, TimerFrameStep<int64_t, int64_t>{frames, 0});
}

Observable<int64_t> IntervalFrame(int frames) {
    return MakeFrameStream<int64_t>(FramePhase::Update, IntervalFrameStep{frames < 1 ? 1 : frames});
}

Observable<Unit> NextFrame() {
    // A due of 1 fires on the first tick; 0 would fire inside Start.
    return MakeFrameStream<Unit>(FramePhase::Update, TimerFrameStep<Unit, Unit>{1, {}});
}

}  // namespace Engine::Rx
