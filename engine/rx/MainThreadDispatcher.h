#pragma once
#include <cstddef>
#include <functional>

namespace Engine::Rx {

// The one door from other threads to the main thread: workers Post work, the frame loop runs it
// with Drain once per frame (after Update).
class MainThreadDispatcher {
public:
    // Any thread. Work runs at the next Drain, in posting order.
    static void Post(std::function<void()> work);
    // Main thread. Runs the work posted before this call; work posted meanwhile waits for the
    // next Drain. An exception from one item is logged and the rest still run.
    static void Drain();
    // Any thread: items waiting for Drain.
    static size_t PendingCount();
    // Tests: drops everything queued.
    static void Reset();
};

}  // namespace Engine::Rx
