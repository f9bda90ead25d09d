/*
 * Pins down the frame or pump at which each awaiter lets its task go on, and how delays, throwing
 * predicates, bad arguments and cancellation end a wait. Three parameterized suites run one body
 * over a table of cases; the other tests cover single rules. Step() moves the clock on by a frame
 * and pumps, while Scheduler::Update() alone pumps without moving the clock, and several tests
 * depend on that difference.
 */
#include "engine/tasks/Awaiters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/tasks/CancellationTokenSource.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::TasksTest;

class AwaitersTest : public TasksTest {
protected:
    // Frame (Time::frameCount) at which `wait` let the task go on; -1 while pending.
    using Wait = std::function<Task<void>()>;
    // The callable is taken by value so that it lives in this coroutine's frame for as long as the
    // wait it started.
    static Task<void> Record(Wait wait, int64_t* resumedAt) {
        co_await wait();
        *resumedAt = Time::frameCount();
    }
};

// One awaiter with the frame in which it must resume, depending on where the wait began. A pump
// does not serve waits that begin while it is running, so Yield gives 1 from outside but 2 from
// inside.
struct FrameRuleCase {
    const char* name;
    std::function<Task<void>()> wait;
    int64_t resumedAtOutsidePump;  // started in frame 1, before its pump
    int64_t resumedAtInsidePump;   // started by a task resumed in frame 1's pump
};

// These wrappers turn the different awaiter types into tasks, so that one table can hold them all.
Task<void> WaitNextFrame() {
    co_await NextFrame();
}
Task<void> WaitYield() {
    co_await Yield();
}
Task<void> WaitFrames(int n) {
    co_await DelayFrame(n);
}
Task<void> WaitSeconds(double s) {
    co_await Delay(s);
}
Task<void> WaitTrue() {
    co_await WaitUntil([] { return true; });
}
Task<void> WaitNotFalse() {
    co_await WaitWhile([] { return false; });
}

class FrameRuleTest : public AwaitersTest, public ::testing::WithParamInterface<FrameRuleCase> {};

TEST_P(FrameRuleTest, ResumesFromThePumpNeverAtTheCall) {
    const auto& c = GetParam();
    BeginFrame();  // frame 1, behaviours' Update
    int64_t outside = -1;
    auto a = Record(c.wait, &outside);
    EXPECT_EQ(outside, -1) << "completed inside the call that started the wait";

    int64_t inside = -1;
    auto starter = [](Wait wait, int64_t* at) -> Task<void> {
        co_await Yield();  // resumed by frame 1's pump
        co_await Record(std::move(wait), at);
    };
    auto b = starter(c.wait, &inside);

    // This is frame 1's pump. It can resume the outside wait, and it resumes the starter, whose
    // own wait therefore begins in the middle of the pump.
    Scheduler::Update();
    // Six more frames go up to frame 7, well past the latest expected resume in frame 4.
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_EQ(outside, c.resumedAtOutsidePump) << c.name;
    EXPECT_EQ(inside, c.resumedAtInsidePump) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Awaiters, FrameRuleTest,
                         ::testing::Values(FrameRuleCase{"NextFrame", WaitNextFrame, 2, 2},
                                           FrameRuleCase{"Yield", WaitYield, 1, 2},
                                           FrameRuleCase{"DelayFrame0", [] { return WaitFrames(0); }, 1, 2},
                                           FrameRuleCase{"DelayFrame1", [] { return WaitFrames(1); }, 2, 2},
                                           FrameRuleCase{"DelayFrame3", [] { return WaitFrames(3); }, 4, 4},
                                           FrameRuleCase{"Delay0", [] { return WaitSeconds(0); }, 2, 2},
                                           FrameRuleCase{"Delay0.06", [] { return WaitSeconds(0.06); }, 4, 4},
                                           FrameRuleCase{"WaitUntilTrue", WaitTrue, 2, 2},
                                           FrameRuleCase{"WaitWhileFalse", WaitNotFalse, 2, 2}),
                         [](const auto& info) {
                             // GoogleTest does not accept a dot in a parameter name, so
                             // "Delay0.06" becomes "Delay0_06".
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The clock stands still here, yet waits must progress. The first pump ends NextFrame and starts
// DelayFrame(2), the second leaves it pending, and the third ends it.
TEST_F(AwaitersTest, UnsteppedClockCountsEachPumpAsAFrame) {
    int pumps = 0;
    auto body = [](int* pumps) -> Task<void> {
        co_await NextFrame();
        ++*pumps;
        co_await DelayFrame(2);
        ++*pumps;
    };
    auto task = body(&pumps);
    Scheduler::Update();
    EXPECT_EQ(pumps, 1);
    Scheduler::Update();
    EXPECT_EQ(pumps, 1);
    Scheduler::Update();
    EXPECT_EQ(pumps, 2);
}

struct DelayCase {
    double seconds;
    float timeScale;
    bool unscaled;
    int frames;  // pumps after the start frame until resumed, at 0.02 s
};

class DelayTest : public AwaitersTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTest, AccumulatesDeltaTimeAtEachPump) {
    const auto& c = GetParam();
    Time::setTimeScale(c.timeScale);
    bool done = false;
    auto body = [](DelayCase c, bool* done) -> Task<void> {
        co_await Delay(c.seconds, {}, c.unscaled);
        *done = true;
    };
    auto task = body(c, &done);
    // Tests both sides of the limit: still pending one pump before the expected count, done
    // exactly at it.
    Steps(c.frames - 1);
    EXPECT_FALSE(done);
    Step();
    EXPECT_TRUE(done);
}

// At half time scale each pump adds 0.01 s, so 0.1 s takes 10 pumps, or 5 when unscaled. A delay
// of 0.03 s ends at the second pump, where the sum is 0.04. A delay of 0 in stopped time still
// needs one pump, as it is first checked there.
INSTANTIATE_TEST_SUITE_P(Awaiters, DelayTest,
                         ::testing::Values(DelayCase{0.1, 1, false, 5}, DelayCase{1.0, 1, false, 50},
                                           DelayCase{0.1, 0.5f, false, 10}, DelayCase{0.1, 0.5f, true, 5},
                                           DelayCase{0.03, 1, false, 2}, DelayCase{0.0, 0, false, 1}));

TEST_F(AwaitersTest, PausedTimeHoldsAScaledDelay) {
    Time::setTimeScale(0);
    bool done = false;
    auto body = [](bool* done) -> Task<void> {
        co_await Delay(0.1);
        *done = true;
    };
    auto task = body(&done);
    // At time scale 0 each pump adds nothing, so the sum stays at 0 however many frames pass.
    Steps(100);
    EXPECT_FALSE(done);
}

TEST_F(AwaitersTest, WaitUntilAndWhileFollowThePredicate) {
    int value = 0;
    int checks = 0;
    auto body = [](int* value, int* checks) -> Task<int> {
        co_await WaitUntil([=] {
            ++*checks;
            return *value >= 2;
        });
        // Read between the two waits: value is 2 here but 0 by the time the task ends, so the
        // result shows when the first wait let go.
        int seen = *value;
        co_await WaitWhile([=] { return *value >= 2; });
        co_return seen;
    };
    auto task = body(&value, &checks);
    EXPECT_EQ(checks, 0);  // first checked at a pump
    Step();
    value = 2;
    Step();
    // The first check saw 0, the second saw 2 and ended the wait. The WaitWhile that began in this
    // pump is first checked a frame later.
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(task.IsCompleted());
    Step();
    value = 0;
    Step();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 2);
}

TEST_F(AwaitersTest, ThrowingPredicateFailsTheTask) {
    auto body = []() -> Task<void> {
        co_await WaitUntil([]() -> bool { throw std::runtime_error("pred"); });
    };
    auto task = body();
    Step();
    ASSERT_EQ(task.Status(), TaskStatus::Faulted);
    EXPECT_THROW(task.Result(), std::runtime_error);
    // A wait that ended by an exception must not leave an entry behind in the scheduler.
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

// The factory functions throw inside the coroutine body, so the call itself does not throw: it
// returns a task that is already faulted, with no pump needed.
TEST_F(AwaitersTest, BadArgumentsFailTheTaskWithAClearError) {
    std::vector<std::function<Task<void>()>> cases = {
        [] { return WaitFrames(-1); },
        [] { return WaitSeconds(-0.5); },
        [] { return WaitSeconds(std::numeric_limits<double>::quiet_NaN()); },
        []() -> Task<void> { co_await WaitUntil(nullptr); },
        []() -> Task<void> { co_await WaitWhile(nullptr); },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto task = cases[i]();
        ASSERT_EQ(task.Status(), TaskStatus::Faulted) << i;
        EXPECT_THROW(task.Result(), std::invalid_argument) << i;
    }
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

// Each awaiter with a token: cancelled before (throws at the await) and during (at the next pump).
struct CancelCase {
    const char* name;
    std::function<Task<void>(CancellationToken)> wait;
};

class CancelTest : public AwaitersTest, public ::testing::WithParamInterface<CancelCase> {};

// Turns a cancellation into a plain result, so the tests can tell it from a normal end. Other
// exceptions pass through and fault this outer task.
Task<std::string> Outcome(Task<void> wait) {
    try {
        co_await std::move(wait);
    } catch (const OperationCanceledException&) {
        co_return "canceled";
    }
    co_return "done";
}

TEST_P(CancelTest, CancelledBeforeThrowsAtTheAwait) {
    CancellationTokenSource cts;
    cts.Cancel();
    auto task = Outcome(GetParam().wait(cts.Token()));
    // No pump has run: the co_await threw during the call, which completed the inner task and this
    // one.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "canceled");
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_P(CancelTest, CancelledDuringResumesAtTheNextPump) {
    CancellationTokenSource cts;
    auto task = Outcome(GetParam().wait(cts.Token()));
    // Puts a whole frame between start and cancel, so that the wait is really under way and has
    // been passed over by a pump.
    Step();
    EXPECT_FALSE(task.IsCompleted());
    cts.Cancel();
    EXPECT_FALSE(task.IsCompleted());  // not inside Cancel()
    Scheduler::Update();               // even before the frame has moved on
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "canceled");
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
    EXPECT_TRUE(unobserved.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Awaiters, CancelTest,
    ::testing::Values(
        CancelCase{"NextFrameAfterYield",
                   [](CancellationToken t) -> Task<void> {
                       // A NextFrame awaited directly would be over after the test's single Step,
                       // before the cancel. Yield uses up that pump, so NextFrame begins inside it
                       // and is still pending when the token is cancelled.
                       co_await Yield(t);
                       co_await NextFrame(t);
                   }},
        CancelCase{"DelayFrame", [](CancellationToken t) -> Task<void> { co_await DelayFrame(10, t); }},
        CancelCase{"Delay", [](CancellationToken t) -> Task<void> { co_await Delay(5, t); }},
        CancelCase{"DelayUnscaled", [](CancellationToken t) -> Task<void> { co_await Delay(5, t, true); }},
        CancelCase{"WaitUntil",
                   [](CancellationToken t) -> Task<void> { co_await WaitUntil([] { return false; }, t); }},
        CancelCase{"WaitWhile",
                   [](CancellationToken t) -> Task<void> { co_await WaitWhile([] { return true; }, t); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AwaitersTest, CancelledForgottenTaskIsNotReported) {
    CancellationTokenSource cts;
    auto body = [](CancellationToken t) -> Task<void> { co_await Delay(10, t); };
    // Nobody awaits the task after Forget(), so an ordinary failure would have no one to receive
    // it; a cancellation must stay quiet.
    body(cts.Token()).Forget();
    cts.Cancel();
    Step();
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(AwaitersTest, CancellationExceptionCarriesTheToken) {
    CancellationTokenSource cts;
    cts.Cancel();
    auto body = [](CancellationToken t) -> Task<bool> {
        try {
            co_await NextFrame(t);
        } catch (const OperationCanceledException& e) {
            // Tokens are equal when they share the same state, so this holds for the copy carried
            // by the exception.
            co_return e.Token() == t;
        }
        co_return false;
    };
    auto task = body(cts.Token());
    // Result() can be read without a pump because the cancelled token keeps the body from
    // suspending.
    EXPECT_TRUE(task.Result());
}

}  // namespace
}  // namespace Engine::Tasks
