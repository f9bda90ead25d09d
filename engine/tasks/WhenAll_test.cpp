/*
 * Tests combining several tasks into one. The input tasks are already running when they are passed
 * in, so their waits overlap and the combined task takes as long as the slowest for WhenAll or the
 * quickest for WhenAny. Ownership moves into the combined task, which decides when losers and
 * unread failures are freed.
 */
#include "engine/tasks/WhenAll.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tasks/Awaiters.h"
#include "engine/tasks/TasksTestSupport.h"

namespace Engine::Tasks {
namespace {

using Testing::LiveCounter;
using Testing::TasksTest;

class WhenAllTest : public TasksTest {};

template <class T>
Task<T> After(int frames, T value) {
    co_await DelayFrame(frames);
    co_return value;
}

Task<void> FailAfter(int frames, std::string message) {
    co_await DelayFrame(frames);
    throw std::runtime_error(message);
}

TEST_F(WhenAllTest, WaitsForEveryTaskAndKeepsTheirOrder) {
    // The waits of 3, 1 and 2 frames overlap, so the whole ends in frame 3, not frame 6.
    auto task = WhenAll(After(3, 1), After(1, std::string("b")), After(2, 2.5));
    Steps(2);
    EXPECT_FALSE(task.IsCompleted());
    Step();
    ASSERT_TRUE(task.IsCompleted());
    auto [a, b, c] = task.Result();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "b");
    EXPECT_EQ(c, 2.5);
}

TEST_F(WhenAllTest, VectorsAndVoid) {
    std::vector<Task<int>> ints;
    // The waits run 4, 3, 2, 1 frames, so the tasks finish in reverse, yet the values come out as
    // 0 to 3.
    for (int i = 0; i < 4; ++i) ints.push_back(After(4 - i, i));
    auto values = WhenAll(std::move(ints));
    std::vector<Task<void>> voids;
    voids.push_back(CompletedTask());
    voids.push_back([]() -> Task<void> { co_await NextFrame(); }());
    auto both = WhenAll(std::move(voids));
    // With nothing to wait for, the coroutine never suspends and is complete on return.
    auto none = WhenAll(std::vector<Task<int>>{});
    EXPECT_TRUE(none.IsCompleted());
    Steps(4);
    EXPECT_EQ(values.Result(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(both.IsCompleted());
}

TEST_F(WhenAllTest, FirstFailureIsRethrownAfterAllFinishAndTheRestReportedOnce) {
    bool lateFinished = false;
    auto late = [](bool* f) -> Task<void> {
        co_await DelayFrame(3);
        *f = true;
    };
    {
        auto task = WhenAll(FailAfter(2, "second"), FailAfter(1, "first"), late(&lateFinished));
        Steps(2);
        EXPECT_FALSE(task.IsCompleted());  // still waiting for `late`
        Step();
        EXPECT_TRUE(lateFinished);
        try {
            task.Result();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "second");  // argument order, not time order
        }
        // "first" failed in frame 1 but is still held in the combined task's frame, so it is
        // reported once that frame is freed.
        EXPECT_TRUE(unobserved.empty());
    }
    EXPECT_EQ(unobserved, std::vector<std::string>{"first"});
}

TEST_F(WhenAllTest, WhenAnyGivesTheFirstAndStopsTheOthers) {
    int live = 0;
    auto slow = [](int* live) -> Task<int> {
        LiveCounter guard(*live);
        co_await DelayFrame(10);
        co_return 99;
    };
    std::vector<Task<int>> tasks;
    tasks.push_back(slow(&live));
    tasks.push_back(After(2, 7));
    tasks.push_back(slow(&live));
    auto any = WhenAny(std::move(tasks));
    Step();
    EXPECT_FALSE(any.IsCompleted());
    Step();
    ASSERT_TRUE(any.IsCompleted());
    EXPECT_EQ(any.Result().index, 1u);
    EXPECT_EQ(any.Result().result, 7);
    // Both slow tasks were destroyed when the winner was picked, which ran their guards'
    // destructors long before frame 10.
    EXPECT_EQ(live, 0);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);

    std::vector<Task<void>> voids;
    voids.push_back(FailAfter(1, "lost race"));
    voids.push_back(CompletedTask());
    // Index 1 is complete already, so no pump is needed, and the failing task is destroyed before
    // it can throw.
    EXPECT_EQ(WhenAny(std::move(voids)).Result(), 1u);
    // The exception is stored in the returned task and surfaces from Result, not from the WhenAny
    // call.
    EXPECT_THROW(WhenAny(std::vector<Task<void>>{}).Result(), std::invalid_argument);
}

}  // namespace
}  // namespace Engine::Tasks
