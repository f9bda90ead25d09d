/*
 * Checks how a task awaits a type that merely has IsDone(): the pump polls it, and the await
 * yields Result() where there is one. Small local operations cover a result, no result and a check
 * that throws. The task bodies are lambdas without captures that take pointers or values as
 * parameters, because parameters live in the coroutine frame while captures would die with the
 * lambda object.
 */
#include "engine/tasks/AsyncOperation.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/tasks/CancellationTokenSource.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::TasksTest;

class AsyncOperationTest : public TasksTest {};

struct ValueOp {
    // Shared, so a test can still finish an operation that has been moved into the awaiter.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::string value = "loaded";
    bool IsDone() const { return *done; }
    const std::string& Result() const { return value; }
};

struct PlainOp {
    bool done = false;
    bool IsDone() const { return done; }
};

struct BrokenOp {
    bool IsDone() const { throw std::runtime_error("op broke"); }
};

static_assert(AsyncOperation<ValueOp>);
static_assert(AsyncOperation<PlainOp>);
static_assert(!AsyncOperation<int>);

TEST_F(AsyncOperationTest, AwaitedValueIsTheOperationsResult) {
    ValueOp op;
    auto body = [](ValueOp* op) -> Task<std::string> { co_return co_await *op; };
    auto task = body(&op);
    Step();
    EXPECT_FALSE(task.IsCompleted());
    *op.done = true;
    // Setting the flag resumes nothing by itself; the next pump has to poll it.
    EXPECT_FALSE(task.IsCompleted());
    Step();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "loaded");
}

TEST_F(AsyncOperationTest, AlreadyDoneOperationStillResumesFromThePump) {
    PlainOp op{true};
    bool after = false;
    auto body = [](PlainOp* op, bool* after) -> Task<void> {
        co_await *op;
        *after = true;
    };
    auto task = body(&op, &after);
    // Being done does not skip the suspension, since await_ready looks at the token and not at
    // IsDone().
    EXPECT_FALSE(after);
    Step();
    EXPECT_TRUE(after);
}

TEST_F(AsyncOperationTest, TemporaryOperationIsHeldByTheAwait) {
    auto done = std::make_shared<bool>(false);
    auto body = [](std::shared_ptr<bool> done) -> Task<std::string> {
        ValueOp op;
        op.done = done;
        op.value = "moved";
        // Given an rvalue, the awaiter holds the operation by value instead of referring to the
        // local.
        co_return co_await std::move(op);
    };
    auto task = body(done);
    *done = true;
    Step();
    EXPECT_EQ(task.Result(), "moved");
}

TEST_F(AsyncOperationTest, WithCancellationAbandonsTheWait) {
    CancellationTokenSource cts;
    PlainOp op;
    auto body = [](PlainOp* op, CancellationToken t) -> Task<void> { co_await WithCancellation(*op, t); };
    auto task = body(&op, cts.Token());
    Step();
    cts.Cancel();
    Scheduler::Update();
    EXPECT_EQ(task.Status(), TaskStatus::Canceled);

    // With the token already cancelled the co_await throws without suspending, so the task has
    // ended when the call returns.
    auto before = body(&op, cts.Token());
    EXPECT_EQ(before.Status(), TaskStatus::Canceled);
}

TEST_F(AsyncOperationTest, ThrowingIsDoneFailsTheTask) {
    BrokenOp op;
    auto body = [](BrokenOp* op) -> Task<void> { co_await *op; };
    auto task = body(&op);
    // Poll catches the exception and reports the wait as over; the error then surfaces at the
    // co_await and faults the task.
    Step();
    EXPECT_EQ(task.Status(), TaskStatus::Faulted);
    EXPECT_THROW(task.Result(), std::runtime_error);
}

}  // namespace
}  // namespace Engine::Tasks
