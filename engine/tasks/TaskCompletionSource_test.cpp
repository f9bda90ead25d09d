/*
 * Tests tasks that are completed by hand through a source instead of by a coroutine's own return.
 * A source hands out tasks, the first setter call fixes the outcome, and waiters already attached
 * see it at a later scheduler pump. The tests therefore pump between setting and checking, except
 * where a task is taken after completion.
 */
#include "engine/tasks/TaskCompletionSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::TasksTest;

class TaskCompletionSourceTest : public TasksTest {};

// A callback API of the kind the source adapts.
struct FakeLoader {
    std::function<void(int)> onLoaded;
    void Load(std::function<void(int)> done) { onLoaded = std::move(done); }
};

Task<int> LoadAsync(FakeLoader& loader) {
    TaskCompletionSource<int> tcs;
    // The callback holds a copy of the source, and both copies drive the same completion, so
    // setting the copy wakes the await below.
    loader.Load([tcs](int v) mutable { tcs.SetResult(v); });
    co_return co_await tcs.GetTask() * 2;
}

TEST_F(TaskCompletionSourceTest, SetResultResumesAtTheNextPumpNotInside) {
    FakeLoader loader;
    auto task = LoadAsync(loader);
    Step();
    EXPECT_FALSE(task.IsCompleted());
    loader.onLoaded(21);
    EXPECT_FALSE(task.IsCompleted());
    // A bare pump is enough here: the clock need not advance to a new frame. The 21 passed above
    // comes back doubled as 42.
    Scheduler::Update();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 42);
}

TEST_F(TaskCompletionSourceTest, OnlyTheFirstCompletionCounts) {
    TaskCompletionSource<std::string> tcs;
    auto a = tcs.GetTask();
    auto b = tcs.GetTask();
    EXPECT_TRUE(tcs.SetResult("first"));
    EXPECT_FALSE(tcs.SetResult("second"));
    EXPECT_FALSE(tcs.SetCanceled());
    // Each setter returns whether it decided the outcome, so a late failure is refused and leaves
    // "first" in place.
    EXPECT_FALSE(tcs.SetException(std::make_exception_ptr(std::runtime_error("late"))));
    Step();
    EXPECT_EQ(a.Result(), "first");
    EXPECT_EQ(b.Result(), "first");
    // Completed before the await: the task is complete at once.
    auto c = tcs.GetTask();
    EXPECT_TRUE(c.IsCompleted());
    EXPECT_EQ(c.Result(), "first");
}

TEST_F(TaskCompletionSourceTest, FailureAndCancellationReachTheAwaiter) {
    TaskCompletionSource<void> failing;
    TaskCompletionSource<void> canceled;
    auto f = failing.GetTask();
    auto c = canceled.GetTask();
    failing.SetException(std::make_exception_ptr(std::runtime_error("io")));
    canceled.SetCanceled();
    Step();
    EXPECT_EQ(f.Status(), TaskStatus::Faulted);
    EXPECT_THROW(f.Result(), std::runtime_error);
    EXPECT_EQ(c.Status(), TaskStatus::Canceled);
    EXPECT_TRUE(unobserved.empty());
}

TEST_F(TaskCompletionSourceTest, DestroyedUnsetSourceCancelsItsWaiters) {
    std::optional<TaskCompletionSource<int>> tcs(std::in_place);
    auto task = tcs->GetTask();
    auto copy = *tcs;
    tcs.reset();
    Step();
    EXPECT_FALSE(task.IsCompleted());  // a copy still holds it
    // Overwriting the last copy releases the first source's state unset, which cancels its waiter
    // at the next pump.
    copy = TaskCompletionSource<int>();
    Step();
    EXPECT_EQ(task.Status(), TaskStatus::Canceled);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(TaskCompletionSourceTest, MoveOnlyValue) {
    TaskCompletionSource<std::unique_ptr<int>> tcs;
    auto task = tcs.GetTask();
    tcs.SetResult(std::make_unique<int>(9));
    Step();
    EXPECT_EQ(*task.Result(), 9);
}

}  // namespace
}  // namespace Engine::Tasks
