/*
 * Carries work from other threads to the main thread through two lists under one mutex: a plain
 * queue, and slots reserved ahead of time by Expect. A worker fills its slot through the second
 * Post, while Drain runs the queued batch first and then the slots that are due. In a reproducible
 * run the drain counter decides when a slot is due; otherwise arrival alone does.
 */
#include "engine/rx/MainThreadDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/rx/UnhandledError.h"

namespace Engine::Rx {

struct ExpectedWork {
    // Number of the Drain that takes the answer in a reproducible run: Expect(2) called while
    // drains is 5 gives 7, so Drain 6 skips the slot and Drain 7 takes it.
    long long dueDrain = 0;
    bool arrived = false;  // guarded by queueMutex
    std::function<void()> work;
};

namespace {

std::mutex queueMutex;
std::condition_variable arrivals;
std::vector<std::function<void()>> queue;
std::vector<std::shared_ptr<ExpectedWork>> expected;  // guarded by queueMutex; changed on the main thread
long long drains = 0;                                 // main thread
bool reproducible = false;                            // main thread

void Run(std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        UnhandledError::Report(std::current_exception(), "main-thread work failed");
    }
}

// The expected work whose turn it is, in the order it was expected.
std::vector<std::function<void()>> TakeDueExpected() {
    std::vector<std::function<void()>> due;
    std::unique_lock lock(queueMutex);
    for (auto it = expected.begin(); it != expected.end();) {
        ExpectedWork& e = **it;
        if (reproducible) {
            if (drains < e.dueDrain) {
                ++it;
                continue;
            }
            const auto limit = std::chrono::duration<double>(MainThreadDispatcher::ExpectTimeoutSeconds);
            // Waiting releases queueMutex, so the worker can still post its answer. The iterator
            // stays valid meanwhile because only the main thread adds or erases slots.
            if (!arrivals.wait_for(lock, limit, [&] { return e.arrived; })) {
                Log::Errorf("a worker thread did not answer within {} s; its answer is dropped",
                            MainThreadDispatcher::ExpectTimeoutSeconds);
                it = expected.erase(it);
                continue;
            }
        } else if (!e.arrived) {
            ++it;
            continue;
        }
        due.push_back(std::move(e.work));
        it = expected.erase(it);
    }
    return due;
}

}  // namespace

void MainThreadDispatcher::Post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(queueMutex);
    queue.push_back(std::move(work));
}

void MainThreadDispatcher::Drain() {
    ++drains;
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex);
        batch.swap(queue);
    }
    // Work runs outside the lock so that it may post again.
    for (auto& work : batch) Run(work);
    for (auto& work : TakeDueExpected()) Run(work);
}

size_t MainThreadDispatcher::PendingCount() {
    std::lock_guard lock(queueMutex);
    size_t n = queue.size();
    for (auto& e : expected) n += e->arrived ? 1 : 0;
    return n;
}

void MainThreadDispatcher::Reset() {
    // Declared outside the locked block so that the dropped closures are destroyed after the mutex
    // is released; a captured object whose destructor posts would otherwise lock it twice.
    std::vector<std::function<void()>> dropped;
    std::vector<std::shared_ptr<ExpectedWork>> droppedExpected;
    {
        std::lock_guard lock(queueMutex);
        dropped.swap(queue);
        droppedExpected.swap(expected);
    }
}

std::shared_ptr<ExpectedWork> MainThreadDispatcher::Expect(int frames) {
    auto slot = std::make_shared<ExpectedWork>();
    slot->dueDrain = drains + (frames < 1 ? 1 : frames);
    std::lock_guard lock(queueMutex);
    expected.push_back(slot);
    return slot;
}

void MainThreadDispatcher::Post(const std::shared_ptr<ExpectedWork>& slot, std::function<void()> work) {
    if (!slot) return;
    {
        std::lock_guard lock(queueMutex);
        if (slot->arrived) return;
        // An empty answer becomes a no-op, so the slot still counts as arrived and Run is not
        // handed an empty function, which would throw.
        slot->work = work ? std::move(work) : [] {};
        slot->arrived = true;
    }
    arrivals.notify_all();
}

void MainThreadDispatcher::SetReproducible(bool on) {
    reproducible = on;
}
bool MainThreadDispatcher::IsReproducible() {
    return reproducible;
}

}  // namespace Engine::Rx
