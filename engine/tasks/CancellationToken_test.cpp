/*
 * Checks cancellation from both ends: a CancellationTokenSource raises or drops the signal, while
 * its tokens and registrations show what callers see. Callbacks record into locals, which are
 * compared after the source is cancelled or disposed. No scheduler pump is needed in between,
 * because Cancel() runs the callbacks inside the call.
 */
#include "engine/tasks/CancellationToken.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/tasks/CancellationTokenSource.h"
#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::TasksTest;

class CancellationTokenTest : public TasksTest {};

TEST_F(CancellationTokenTest, NoneIsNeverCancelled) {
    auto none = CancellationToken::None();
    EXPECT_FALSE(none.IsCancellationRequested());
    EXPECT_FALSE(none.CanBeCanceled());
    bool ran = false;
    auto reg = none.Register([&] { ran = true; });
    EXPECT_NO_THROW(none.ThrowIfCancellationRequested());
    EXPECT_FALSE(ran);
}

TEST_F(CancellationTokenTest, CancelRunsEachCallbackOnceInOrder) {
    CancellationTokenSource cts;
    auto token = cts.Token();
    EXPECT_TRUE(token.CanBeCanceled());
    std::vector<int> calls;
    auto a = token.Register([&] { calls.push_back(1); });
    auto b = token.Register([&] { calls.push_back(2); });
    auto c = token.Register([&] { calls.push_back(3); });
    // Disposed before the cancel, so 2 never appears; the second Cancel() returns at the cancelled
    // flag, leaving {1, 3} rather than a repeated run.
    b.Dispose();
    cts.Cancel();
    cts.Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_TRUE(cts.IsCancellationRequested());
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCanceledException);

    // Registering on a cancelled token runs the callback at once.
    auto late = token.Register([&] { calls.push_back(4); });
    EXPECT_EQ(calls.back(), 4);
}

TEST_F(CancellationTokenTest, DroppingTheRegistrationUnregisters) {
    CancellationTokenSource cts;
    bool ran = false;
    {
        auto reg = cts.Token().Register([&] { ran = true; });
        // The registration now belongs to moved, so the end of this scope drops it before Cancel()
        // runs.
        auto moved = std::move(reg);
    }
    cts.Cancel();
    EXPECT_FALSE(ran);
}

TEST_F(CancellationTokenTest, CallbacksMayDisposeOthersOrTheSource) {
    auto cts = std::make_unique<CancellationTokenSource>();
    auto token = cts->Token();
    std::vector<int> calls;
    // Optional and declared ahead of first, so that the first callback can capture it and destroy
    // the registration made later.
    std::optional<CancellationTokenRegistration> second;
    auto first = token.Register([&] {
        calls.push_back(1);
        second.reset();
    });
    second.emplace(token.Register([&] { calls.push_back(2); }));
    auto third = token.Register([&] {
        calls.push_back(3);
        // Destroys the source while its Cancel() is still on the stack; the local shared_ptr there
        // keeps the callback list alive for the loop's next check.
        cts.reset();
    });
    cts->Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_FALSE(cts);
    EXPECT_TRUE(token.IsCancellationRequested());  // the token outlives its source
}

TEST_F(CancellationTokenTest, ThrowingCallbackIsReportedAndTheRestStillRun) {
    CancellationTokenSource cts;
    bool after = false;
    auto a = cts.Token().Register([] { throw std::runtime_error("callback"); });
    auto b = cts.Token().Register([&] { after = true; });
    cts.Cancel();
    // Cancel() catches each throw separately and passes it to Scheduler::ReportUnobserved, so its
    // loop goes on to the second callback.
    EXPECT_TRUE(after);
    EXPECT_EQ(unobserved, std::vector<std::string>{"callback"});
}

TEST_F(CancellationTokenTest, DisposeIsSafe) {
    bool ran = false;
    CancellationToken token;
    CancellationTokenRegistration reg;
    {
        CancellationTokenSource cts;
        token = cts.Token();
        reg = token.Register([&] { ran = true; });
        cts.Dispose();
        EXPECT_TRUE(cts.IsDisposed());
        cts.Cancel();  // ignored after Dispose
        cts.Dispose();
        // Cancel() returns on the disposed flag before it sets cancelled, so disposal is never
        // seen as a cancellation.
        EXPECT_FALSE(cts.IsCancellationRequested());
    }
    reg.Dispose();  // after the source is gone
    EXPECT_FALSE(ran);
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(token.CanBeCanceled());
    auto none = token.Register([&] { ran = true; });
    EXPECT_FALSE(ran);

    CancellationTokenSource moved;
    CancellationTokenSource target = std::move(moved);
    moved.Cancel();  // moved-from: no state, no crash
    // The move left a null state, so the token made from it has nothing that could cancel it.
    EXPECT_FALSE(moved.Token().CanBeCanceled());
    EXPECT_FALSE(target.IsCancellationRequested());
}

}  // namespace
}  // namespace Engine::Tasks
