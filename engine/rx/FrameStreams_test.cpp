/*
 * Steps the frame loop by hand and checks in which frame, and in what order, each stream delivers
 * its values. StepFrame runs a whole frame, while BeginFrame only opens one, so a test can
 * subscribe or push events inside it before deciding whether to pump. Expected frame numbers count
 * from a world reset in SetUp, so the first step is frame 1. A Recorder collects values, errors
 * and completions, and the ActiveCount checks show that a stream which has ended also left its
 * phase's pump.
 */
#include "engine/rx/FrameStreams.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/TestRecorder.h"

namespace Engine::Rx {
namespace {

using Testing::BeginFrame;
using Testing::Recorder;
using Testing::StepFrame;

class FrameStreamsTest : public ::testing::Test {
protected:
    void SetUp() override { Testing::ResetWorld(); }
    // Handlers here capture test locals by reference, and some subscriptions are still active when
    // the body ends, so they must not be pumped after it.
    void TearDown() override { FramePump::Reset(); }
};

TEST_F(FrameStreamsTest, EveryUpdateMadeInStartFiresInThatFramesUpdate) {
    BeginFrame(0.016f);  // Start phase of frame 1
    Recorder<int64_t> r;
    // The frame is open but its Update has not run, so this subscription still gets value 0 in
    // frame 1; the two full steps then add 1 and 2.
    r.Watch(EveryUpdate());
    FramePump::Update();
    EXPECT_EQ(r.values, std::vector<int64_t>{0});
    StepFrame();
    StepFrame();
    EXPECT_EQ(r.values, (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(FrameStreamsTest, SubscriptionMadeDuringAPumpFiresAtTheNextOne) {
    std::vector<std::string> log;
    CompositeDisposable subs;
    // First ends the outer stream after one value, so only one inner stream is made. It is
    // subscribed while frame 1 is pumping, hence its value 0 comes in frame 2 and its value 1 in
    // frame 3.
    EveryUpdate().First().Subscribe([&](int64_t) {
        log.push_back("outer@" + std::to_string(Time::frameCount()));
        EveryUpdate()
            .Subscribe([&](int64_t n) {
                log.push_back("inner" + std::to_string(n) + "@" + std::to_string(Time::frameCount()));
            })
            ->AddTo(subs);
    });
    StepFrame();
    StepFrame();
    StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"outer@1", "inner0@2", "inner1@3"}));
}

TEST_F(FrameStreamsTest, DisposingDuringAPumpIsSafe) {
    std::vector<std::string> log;
    DisposablePtr self;
    DisposablePtr other;
    // The handler reads self and other by reference. Both are assigned by the time it runs,
    // because EveryUpdate emits nothing inside Subscribe.
    self = EveryUpdate().Subscribe([&](int64_t) {
        log.push_back("self");
        self->Dispose();
        other->Dispose();
    });
    other = EveryUpdate().Subscribe([&](int64_t) { log.push_back("other"); });
    auto third = EveryUpdate().Subscribe([&](int64_t) { log.push_back("third"); });
    StepFrame();
    StepFrame();
    // In the first frame self ends itself and other before other's turn, yet third still steps; in
    // the second frame third is alone, which is also the one active ticker counted below.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "third", "third"}));
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 1u);
}

TEST_F(FrameStreamsTest, EachPhaseHasItsOwnStream) {
    std::vector<std::string> log;
    CompositeDisposable subs;
    // Subscribed out of phase order on purpose: the log must follow the order in which a frame
    // runs its phases, not the order of subscription.
    EveryFixedUpdate().Subscribe([&](int64_t) { log.push_back("fixed"); })->AddTo(subs);
    EveryLateUpdate().Subscribe([&](int64_t) { log.push_back("late"); })->AddTo(subs);
    EveryEndOfFrame().Subscribe([&](int64_t) { log.push_back("end"); })->AddTo(subs);
    EveryUpdate().Subscribe([&](int64_t) { log.push_back("update"); })->AddTo(subs);
    StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed", "update", "late", "end"}));
}

TEST_F(FrameStreamsTest, TimerCountsScaledOrUnscaledFrameTime) {
    Time::setTimeScale(0.5f);
    Recorder<int64_t> scaled;
    Recorder<int64_t> unscaled;
    scaled.Watch(Timer(1.0));
    unscaled.Watch(Timer(1.0, true));
    // Nine frames make 0.9 s unscaled, just short of the timer's 1.0 s.
    for (int i = 0; i < 9; ++i) StepFrame(0.1f);
    EXPECT_FALSE(unscaled.Ended());
    StepFrame(0.1f);  // 1.0 s real time, 0.5 s scaled
    EXPECT_EQ(unscaled.values, std::vector<int64_t>{0});
    EXPECT_EQ(unscaled.completed, 1);
    EXPECT_FALSE(scaled.Ended());
    // Each of these frames adds 0.05 s of scaled time, taking the scaled timer from 0.5 s to 1.0
    // s.
    for (int i = 0; i < 10; ++i) StepFrame(0.1f);
    EXPECT_EQ(scaled.values, std::vector<int64_t>{0});
    EXPECT_EQ(scaled.completed, 1);
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 0u);
}

TEST_F(FrameStreamsTest, TimerIsFrozenAtTimeScaleZero) {
    Time::setTimeScale(0);
    Recorder<int64_t> r;
    r.Watch(Timer(0.5));
    for (int i = 0; i < 100; ++i) StepFrame();
    EXPECT_FALSE(r.Ended());
}

TEST_F(FrameStreamsTest, TimerFrameCountsUpdatePumps) {
    Recorder<int64_t> zero;
    zero.Watch(TimerFrame(0));
    EXPECT_EQ(zero.completed, 1);  // inside Subscribe

    // Made during a frame's Update (a handler), TimerFrame(1) fires in the next frame.
    int64_t firedAt = -1;
    CompositeDisposable subs;
    // The outer timer is made before frame 1 and fires in its Update; the inner one, made during
    // that pump, has to wait for frame 2.
    TimerFrame(1).Subscribe([&](int64_t) {
        TimerFrame(1).Subscribe([&](int64_t) { firedAt = Time::frameCount(); })->AddTo(subs);
    });
    StepFrame();
    EXPECT_EQ(firedAt, -1);
    StepFrame();
    EXPECT_EQ(firedAt, 2);

    int64_t threeAt = -1;
    // Made after frame 2 has finished, so the pumps it sees are those of frames 3, 4 and 5, and it
    // fires in the third.
    TimerFrame(3).Subscribe([&](int64_t) { threeAt = Time::frameCount(); })->AddTo(subs);
    for (int i = 0; i < 5; ++i) StepFrame();
    EXPECT_EQ(threeAt, 5);
}

TEST_F(FrameStreamsTest, NextFrameFiresOnceAtTheNextUpdate) {
    Recorder<Unit> r;
    r.Watch(NextFrame());
    // Nothing may arrive inside Subscribe, unlike TimerFrame(0).
    EXPECT_TRUE(r.values.empty());
    StepFrame();
    StepFrame();
    EXPECT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.completed, 1);
}

TEST_F(FrameStreamsTest, IntervalsKeepTheirCadence) {
    Recorder<int64_t> seconds;
    Recorder<int64_t> frames;
    seconds.Watch(Interval(0.25));
    frames.Watch(IntervalFrame(3));
    for (int i = 0; i < 10; ++i) StepFrame(0.1f);
    // 0.3 / 0.5 (after 0.05 carried) / 0.8 / 1.0
    EXPECT_EQ(seconds.values, (std::vector<int64_t>{0, 1, 2, 3}));
    // Values come at pumps 3, 6 and 9; the tenth pump only starts the next period.
    EXPECT_EQ(frames.values, (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(FrameStreamsTest, ThrottleFirstFrameDropsTheNextNFrames) {
    Subject<Unit> clicks;
    Recorder<int64_t> accepted;
    accepted.Watch(
        clicks.AsObservable().ThrottleFirstFrame(30).Select([](Unit) { return Time::frameCount(); }));
    // Frame 1 is accepted and frames 2 to 31 are dropped, so 32 is next, then 63; the one after
    // would be 94, past the loop. The second click of an accepted frame is dropped too.
    for (int frame = 1; frame <= 70; ++frame) {
        BeginFrame(1.0f / 60);
        clicks.OnNext();
        clicks.OnNext();
    }
    EXPECT_EQ(accepted.values, (std::vector<int64_t>{1, 32, 63}));
}

TEST_F(FrameStreamsTest, ThrottleFirstDropsForSecondsOfGameTime) {
    Subject<int> clicks;
    Recorder<int> accepted;
    accepted.Watch(clicks.AsObservable().ThrottleFirst(0.5));
    for (int i = 0; i < 12; ++i) {
        // Opening the frame is enough here, since the throttle is judged when a click arrives.
        // Click 0 blocks clicks 1 to 4, and click 5 comes 0.5 s after it.
        BeginFrame(0.1f);
        clicks.OnNext(i);
    }
    EXPECT_EQ(accepted.values, (std::vector<int>{0, 5, 10}));
}

TEST_F(FrameStreamsTest, ObserveEveryValueChangedReportsAtOnceThenOncePerFrame) {
    int value = 1;
    Recorder<int> r;
    r.Watch(ObserveEveryValueChanged([&] { return value; }));
    EXPECT_EQ(r.values, std::vector<int>{1});  // inside Subscribe
    // Both writes happen between two reads, so the next pump sees 3 and the value 2 is never
    // reported.
    value = 2;
    value = 3;
    StepFrame();
    value = 4;
    value = 3;  // set and set back between two reads: not seen
    StepFrame();
    StepFrame();
    EXPECT_EQ(r.values, (std::vector<int>{1, 3}));
}

TEST_F(FrameStreamsTest, ObserveEveryValueChangedEndsWithItsObjectOrGetter) {
    bool alive = true;
    Recorder<int> r;
    r.Watch(ObserveEveryValueChanged([] { return 1; }, [&] { return alive; }));
    alive = false;
    // The alive check comes before the getter, so this pump completes the stream without another
    // read.
    StepFrame();
    EXPECT_EQ(r.completed, 1);

    Recorder<int> failing;
    int reads = 0;
    failing.Watch(ObserveEveryValueChanged([&]() -> int {
        // Read 1 happens inside Subscribe and succeeds; read 2, at the next pump, throws and
        // reaches the observer as an error rather than leaving the pump.
        if (++reads == 2) throw std::runtime_error("gone");
        return 0;
    }));
    StepFrame();
    EXPECT_EQ(failing.errors, std::vector<std::string>{"gone"});
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 0u);
}

TEST_F(FrameStreamsTest, AThrowingHandlerIsLoggedAndOthersRunOn) {
    int calls = 0;
    auto bad = EveryUpdate().Subscribe([](int64_t) { throw std::runtime_error("bug"); });
    auto good = EveryUpdate().Subscribe([&](int64_t) { ++calls; });
    EXPECT_NO_THROW(StepFrame());
    StepFrame();
    EXPECT_EQ(calls, 2);
    // The throw disposes the bad subscription before it reaches the pump, so the second frame has
    // nothing left to log and only good stays active.
    EXPECT_EQ(Log::ErrorCount(), 1);
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 1u);
}

TEST_F(FrameStreamsTest, AnErrorWithoutHandlerIsLoggedOnce) {
    auto sub = EveryUpdate()
                   .Select([](int64_t) -> int { throw std::runtime_error("bad select"); })
                   .Subscribe([](int) {});
    StepFrame();
    StepFrame();
    // With no onError given, the sink reports the error itself and is stopped from then on, so the
    // second frame adds no entry.
    EXPECT_EQ(Log::ErrorCount(), 1);
}

TEST_F(FrameStreamsTest, TimerChainInAStateGroupIsCancelledByClear) {
    // The in-game state machine's pattern: a state's timers die with the state.
    CompositeDisposable state;
    bool fired = false;
    Timer(1.5).Subscribe([&](int64_t) { fired = true; })->AddTo(state);
    for (int i = 0; i < 30; ++i) StepFrame();
    // The timer is still pending here; clearing the group must take it out of the pump, so that
    // the 120 further frames cannot fire it.
    state.Clear();
    for (int i = 0; i < 120; ++i) StepFrame();
    EXPECT_FALSE(fired);
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 0u);
}

TEST_F(FrameStreamsTest, ManySubscribeDisposeCyclesBetweenPumpsDoNotPileUp) {
    // No pump runs during the loop, so disposal itself must lower the active count instead of
    // leaving it to the next pump.
    for (int i = 0; i < 10000; ++i) EveryUpdate().Subscribe()->Dispose();
    EXPECT_EQ(FramePump::ActiveCount(FramePhase::Update), 0u);
    StepFrame();
}

}  // namespace
}  // namespace Engine::Rx
