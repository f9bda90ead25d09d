/*
 * Checks when work handed over by worker threads runs, and on which thread. Plain posts must wait
 * for the next Drain and keep each worker's order, and a failing item must not stop the others.
 * Expected answers are tested in both modes: tied to a fixed Drain when reproducible, run on
 * arrival otherwise. Workers are joined before most checks, so that results depend on the Drain
 * calls and not on thread timing.
 */
#include "engine/rx/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/rx/Subject.h"
#include "engine/rx/TestRecorder.h"

namespace Engine::Rx {
namespace {

class MainThreadDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { Testing::ResetWorld(); }
};

TEST_F(MainThreadDispatcherTest, WorkFromOtherThreadsRunsAtDrainOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnMain = true;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                MainThreadDispatcher::Post([&, t, i] {
                    // allOnMain and seen need no lock: the workers only post these closures, and
                    // Drain runs them on the test's thread.
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                    // Encodes worker and index in one number: worker 3's item 249 is 3249, split
                    // again below by / 1000 and % 1000.
                    seen.push_back(t * 1000 + i);
                });
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 1000u);
    MainThreadDispatcher::Drain();
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_TRUE(allOnMain);
    // Each worker's items keep their posting order.
    std::vector<int> last(4, -1);
    // Items of different workers may interleave, so order is checked per worker; starting at -1
    // lets index 0 pass.
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST_F(MainThreadDispatcherTest, WorkPostedDuringDrainWaitsForTheNextDrain) {
    int runs = 0;
    MainThreadDispatcher::Post([&] {
        ++runs;
        MainThreadDispatcher::Post([&] { ++runs; });
    });
    MainThreadDispatcher::Drain();
    EXPECT_EQ(runs, 1);
    MainThreadDispatcher::Drain();
    EXPECT_EQ(runs, 2);
}

TEST_F(MainThreadDispatcherTest, AFailingItemIsLoggedAndTheRestRun) {
    int runs = 0;
    MainThreadDispatcher::Post([] { throw std::runtime_error("worker result broken"); });
    MainThreadDispatcher::Post([&] { ++runs; });
    EXPECT_NO_THROW(MainThreadDispatcher::Drain());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Log::ErrorCount(), 1);
}

TEST_F(MainThreadDispatcherTest, ObserveOnMainThreadDeliversAtDrain) {
    const auto mainId = std::this_thread::get_id();
    Subject<int> fromWorker;
    std::vector<int> values;
    bool onMain = true;
    int completed = 0;
    // The second handler takes no exception_ptr, so Subscribe treats it as onCompleted.
    fromWorker.AsObservable().ObserveOnMainThread().Subscribe(
        [&](int v) {
            onMain = onMain && std::this_thread::get_id() == mainId;
            values.push_back(v);
        },
        [&] { ++completed; });
    std::thread worker([&] {
        fromWorker.OnNext(1);
        fromWorker.OnNext(2);
        fromWorker.OnCompleted();
    });
    worker.join();
    // All three events were sent before the join, so an empty list shows they are held back, not
    // merely late.
    EXPECT_TRUE(values.empty());
    MainThreadDispatcher::Drain();
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(onMain);
}

// In a reproducible run an expected answer lands at its frame: not earlier when the worker is
// quick, not later when it is slow (that Drain waits for it).
TEST_F(MainThreadDispatcherTest, ExpectedAnswersLandAtAFixedDrainWhenReproducible) {
    MainThreadDispatcher::SetReproducible(true);
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick worker" : "slow worker");
        std::vector<int> ranAt;
        int drain = 0;
        // A quick worker starts with go set and posts at once; a slow one spins until the third
        // Drain is about to begin.
        std::atomic<bool> go{quick};
        auto slot = MainThreadDispatcher::Expect(3);
        std::thread worker([&, slot] {
            while (!go.load()) std::this_thread::yield();
            MainThreadDispatcher::Post(slot, [&] { ranAt.push_back(drain); });
        });
        if (quick) {
            // Joining first makes sure the answer is there before Drain 1, so only its due number
            // can hold it back.
            worker.join();
        }
        // The loop leaves drain at 3, which is the value the answer records in the Drain below.
        for (drain = 1; drain <= 2; ++drain) MainThreadDispatcher::Drain();
        EXPECT_TRUE(ranAt.empty());
        go = true;  // the slow one answers only now, racing the Drain that must wait for it
        MainThreadDispatcher::Drain();
        if (worker.joinable()) worker.join();
        // Two more Drains show that the answer does not run again.
        for (drain = 4; drain <= 5; ++drain) MainThreadDispatcher::Drain();
        EXPECT_EQ(ranAt, (std::vector<int>{3}));
    }
    // The flag is shared by the whole process, so it is put back for the tests that follow.
    MainThreadDispatcher::SetReproducible(false);
}

// Otherwise the answer runs at the first Drain after it came, and waits as long as it takes.
TEST_F(MainThreadDispatcherTest, ExpectedAnswersRunWhenTheyComeOtherwise) {
    ASSERT_FALSE(MainThreadDispatcher::IsReproducible());
    int ran = 0;
    auto slot = MainThreadDispatcher::Expect(1);
    // Outside reproducible mode the due number is ignored: Expect(1) neither blocks these Drains
    // nor gives up on the slot.
    for (int i = 0; i < 5; ++i) MainThreadDispatcher::Drain();
    EXPECT_EQ(ran, 0);
    std::thread([slot, &ran] { MainThreadDispatcher::Post(slot, [&ran] { ++ran; }); }).join();
    MainThreadDispatcher::Post(slot, [&ran] { ran += 100; });  // a second answer is ignored
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 1u);
    MainThreadDispatcher::Drain();
    MainThreadDispatcher::Drain();
    // The second post would have made this 101 or 100 had it been added or had it replaced the
    // first.
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace Engine::Rx
