/*
 * Tests how a Task starts, finishes, fails and dies. A coroutine runs inside the call until its
 * first suspension, then continues from scheduler pumps, which Step triggers once per simulated
 * frame. Failures are kept in the task until an await or Result observes them; if nobody does, the
 * fixture's handler records them in unobserved when the task is freed. Several tests use an inner
 * scope for this reason, so that the task is dead before unobserved is checked.
 */
#include "engine/tasks/Task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/base/Log.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/CancellationTokenSource.h"
#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::LiveCounter;
using Testing::TasksTest;

class TaskTest : public TasksTest {};

Task<int> Immediate(int v) {
    co_return v;
}

Task<int> AfterFrames(int frames, int v) {
    co_await DelayFrame(frames);
    co_return v;
}

Task<void> Throwing(int frames, std::string message) {
    // With frames at 0 nothing suspends, so the caller gets back a task that has already failed.
    if (frames > 0) co_await DelayFrame(frames);
    throw std::runtime_error(message);
}

Task<void> CancelledAfter(int frames) {
    if (frames > 0) co_await DelayFrame(frames);
    throw OperationCanceledException();
}

TEST_F(TaskTest, RunsEagerlyUpToTheFirstSuspension) {
    int progress = 0;
    // State is passed as a pointer parameter because parameters are copied into the coroutine
    // frame. Captures would stay in the lambda object, which would then have to outlive the
    // coroutine.
    auto body = [](int* p) -> Task<int> {
        *p = 1;
        co_await NextFrame();
        *p = 2;
        co_return 7;
    };
    auto task = body(&progress);
    EXPECT_EQ(progress, 1);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(task.Status(), TaskStatus::Pending);
    // Reading the result too early throws instead of blocking until the task ends.
    EXPECT_THROW(task.Result(), std::logic_error);
    Step();
    EXPECT_EQ(progress, 2);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
    EXPECT_EQ(task.Result(), 7);
}

TEST_F(TaskTest, CompletesAtOnceWithoutSuspension) {
    auto task = Immediate(3);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 3);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(TaskTest, EmptyTaskIsAClearError) {
    Task<int> empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_THROW(empty.Result(), std::logic_error);
    auto awaitEmpty = [](Task<int>* t) -> Task<int> { co_return co_await *t; };
    // The error is raised inside the awaiting coroutine, so the call itself returns normally and
    // the outer task carries the failure.
    auto outer = awaitEmpty(&empty);
    EXPECT_EQ(outer.Status(), TaskStatus::Faulted);
    EXPECT_THROW(outer.Result(), std::logic_error);
    empty.Forget();  // no-op
}

TEST_F(TaskTest, NestedTasksPassValuesThroughEveryLevel) {
    auto middle = []() -> Task<int> {
        int a = co_await AfterFrames(1, 10);
        int b = co_await Immediate(5);
        // This starts counting now, in frame 1, so it ends in frame 3.
        auto pending = AfterFrames(2, 100);
        int c = co_await pending;  // lvalue await keeps the value in the task
        // The value 100 is counted twice, once from the await and once from the task that still
        // holds it: 10 + 5 + 100 + 100 = 215.
        co_return a + b + c + pending.Result();
    };
    auto outer = [&]() -> Task<std::string> {
        int v = co_await middle();
        co_return std::to_string(v);
    };
    auto task = outer();
    Step();
    EXPECT_FALSE(task.IsCompleted());
    // Frame 1 ends the first wait and frames 2 and 3 the second. The results climb through both
    // outer levels within that last pump.
    Steps(2);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "215");
}

TEST_F(TaskTest, MoveOnlyResults) {
    auto make = []() -> Task<std::unique_ptr<int>> {
        co_await NextFrame();
        co_return std::make_unique<int>(4);
    };
    auto outer = [&]() -> Task<int> {
        // Awaiting a temporary task moves the value out, which a unique_ptr needs because it
        // cannot be copied.
        auto p = co_await make();
        co_return *p;
    };
    auto task = outer();
    auto direct = make();
    Step();
    EXPECT_EQ(task.Result(), 4);
    // Result on an rvalue task hands over ownership in the same way, without an await.
    std::unique_ptr<int> p = std::move(direct).Result();
    EXPECT_EQ(*p, 4);
}

TEST_F(TaskTest, ExceptionObservedByAwaitIsNotReported) {
    auto outer = []() -> Task<std::string> {
        try {
            co_await Throwing(1, "inner");
        } catch (const std::runtime_error& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "none";
    };
    {
        auto task = outer();
        Step();
        EXPECT_EQ(task.Result(), "caught inner");
    }
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(TaskTest, ExceptionObservedByResultIsNotReported) {
    {
        auto task = Throwing(0, "sync");
        EXPECT_EQ(task.Status(), TaskStatus::Faulted);
        EXPECT_THROW(task.Result(), std::runtime_error);
        // Reading a failure does not use it up, so the stored exception must survive repeated
        // calls.
        EXPECT_THROW(task.Result(), std::runtime_error);  // rethrows every time
    }
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(TaskTest, UnobservedExceptionIsReportedOnceWhenTheTaskDies) {
    {
        auto task = Throwing(1, "lost");
        Step();
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_TRUE(unobserved.empty());  // still observable
        // Moving transfers the duty to report along with the task, so the assignment below does
        // not report "lost". At the end of the scope moved is destroyed before task, which gives
        // the order "lost", "second".
        Task<void> moved = std::move(task);
        task = Throwing(0, "second");
    }
    EXPECT_EQ(unobserved, (std::vector<std::string>{"lost", "second"}));
}

TEST_F(TaskTest, ForgottenTaskReportsItsFailureOnceWhenItEnds) {
    int live = 0;
    auto body = [](int* live) -> Task<void> {
        LiveCounter guard(*live);
        co_await NextFrame();
        throw std::runtime_error("forgotten");
    };
    // Forget gives up the handle while the body is suspended, so the coroutine must keep itself
    // alive until it ends.
    body(&live).Forget();
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(unobserved.empty());
    Step();
    EXPECT_EQ(unobserved, std::vector<std::string>{"forgotten"});
    EXPECT_EQ(live, 0);  // the frame freed itself
    // Further pumps show that the freed task is neither resumed nor reported again.
    Steps(2);
    EXPECT_EQ(unobserved.size(), 1u);
}

TEST_F(TaskTest, ForgettingAFinishedFailedTaskReportsAtOnce) {
    Throwing(0, "now").Forget();
    EXPECT_EQ(unobserved, std::vector<std::string>{"now"});
}

TEST_F(TaskTest, CancellationIsNeverReported) {
    {
        auto kept = CancelledAfter(0);
        EXPECT_EQ(kept.Status(), TaskStatus::Canceled);
        // The cases cover a kept task, a forgotten one that is cancelled later by the pump, and a
        // forgotten one that has already ended.
        CancelledAfter(1).Forget();
        CancelledAfter(0).Forget();
        Step();
    }
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(TaskTest, DefaultHandlerLogsTheMessage) {
    // An empty handler selects the default one, which writes to the log.
    Scheduler::SetUnobservedExceptionHandler({});
    std::vector<std::string> errors;
    int id = Log::AddListener([&](LogLevel level, std::string_view message) {
        if (level == LogLevel::Error) errors.emplace_back(message);
    });
    Throwing(0, "boom").Forget();
    auto nonStd = []() -> Task<void> {
        // This never suspends; it is there to make the lambda a coroutine. Without it, 42 would be
        // thrown straight at the caller instead of being stored in a task.
        co_await std::suspend_never{};
        throw 42;
    };
    nonStd().Forget();
    // The listener refers to the local errors vector, so it must be removed before that vector
    // goes away.
    Log::RemoveListener(id);
    EXPECT_EQ(errors, (std::vector<std::string>{"Unobserved task exception: boom",
                                                "Unobserved task exception: unknown exception"}));
}

TEST_F(TaskTest, AThrowingHandlerIsContained) {
    // The handler's own exception must not escape from Forget; it ends up as a single log entry
    // that carries its text.
    Scheduler::SetUnobservedExceptionHandler([](std::exception_ptr) { throw std::runtime_error("handler"); });
    std::vector<std::string> errors;
    int id = Log::AddListener([&](LogLevel, std::string_view message) { errors.emplace_back(message); });
    Throwing(0, "x").Forget();
    Log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("handler"), std::string::npos);
}

TEST_F(TaskTest, DestroyingAPendingTaskStopsItAndFreesItsWaits) {
    int live = 0;
    bool resumed = false;
    auto body = [](int* live, bool* resumed) -> Task<void> {
        LiveCounter guard(*live);
        co_await Delay(1.0);
        *resumed = true;
    };
    {
        auto task = body(&live, &resumed);
        EXPECT_EQ(live, 1);
        EXPECT_EQ(Scheduler::PendingCount(), 1u);
    }
    EXPECT_EQ(live, 0);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
    // Sixty steps of 0.02 s make 1.2 s, past the 1 s delay, so a wait left behind would have
    // resumed by now.
    Steps(60);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(TaskTest, DestroyingAPendingTaskFreesTheTasksItAwaits) {
    int live = 0;
    auto leaf = [](int* live) -> Task<int> {
        LiveCounter guard(*live);
        co_await NextFrame();
        co_return 1;
    };
    auto outer = [&](int* live) -> Task<int> {
        LiveCounter guard(*live);
        int a = co_await leaf(live);
        int b = co_await leaf(live);
        co_return a + b;
    };
    auto task = outer(&live);
    // One guard belongs to outer and one to the first leaf; the second leaf has not been started.
    EXPECT_EQ(live, 2);
    // Replacing the task destroys outer's frame, and with it the temporary leaf task and the
    // scheduler wait inside that leaf.
    task = Task<int>();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(TaskTest, AwaitingATaskThatIsDestroyedElsewhereThrowsCancellation) {
    auto inner = AfterFrames(5, 1);
    auto outer = [](Task<int>* t) -> Task<std::string> {
        try {
            co_await *t;
        } catch (const OperationCanceledException&) {
            co_return "abandoned";
        }
        co_return "finished";
    };
    auto task = outer(&inner);
    // The waiter keeps a pointer to this variable, which stays a valid, empty Task. What ends is
    // the coroutine it owned, and the waiter learns of that as a cancellation.
    inner = Task<int>();
    EXPECT_FALSE(task.IsCompleted());  // woken by the pump, not inside the destruction
    Step();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "abandoned");
}

TEST_F(TaskTest, ResetDropsWaitsAndFreesForgottenTasksWithoutResuming) {
    int live = 0;
    bool resumed = false;
    auto body = [](int* live, bool* resumed) -> Task<void> {
        LiveCounter guard(*live);
        co_await AfterFrames(3, 0);
        *resumed = true;
    };
    body(&live, &resumed).Forget();
    auto kept = body(&live, &resumed);
    EXPECT_EQ(live, 2);
    // Each body awaits a nested task, yet one wait per body is counted: the innermost frame delay.
    EXPECT_EQ(Scheduler::PendingCount(), 2u);
    Scheduler::Reset();
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
    EXPECT_EQ(live, 1);  // the kept task is still its owner's to free
    Steps(5);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(kept.IsCompleted());
    // The owner can still free a task after Reset has dropped its wait, and its locals are
    // destroyed then.
    kept = Task<void>();
    EXPECT_EQ(live, 0);
}

TEST_F(TaskTest, FromHelpers) {
    EXPECT_TRUE(CompletedTask().IsCompleted());
    EXPECT_EQ(FromResult(std::string("v")).Result(), "v");
    // The helper stores the exception with its type, so Result throws out_of_range and not a
    // general task error.
    auto failed = FromException<int>(std::make_exception_ptr(std::out_of_range("r")));
    EXPECT_THROW(failed.Result(), std::out_of_range);
    auto canceled = FromCanceled<int>();
    EXPECT_EQ(canceled.Status(), TaskStatus::Canceled);
    EXPECT_THROW(canceled.Result(), OperationCanceledException);
}

}  // namespace
}  // namespace Engine::Tasks
