#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace Engine::Rx {

// One piece of work a worker promised to post (MainThreadDispatcher::Expect). Opaque.
struct ExpectedWork;

// The one door from other threads to the main thread: workers Post work, the frame loop runs it
// with Drain once per frame (after Update).
class MainThreadDispatcher {
public:
    // Frames between Expect and the Drain that runs the answer in a reproducible run.
    static constexpr int ExpectFrames = 2;
    // A worker that waits this long past its frame is given up on (logged).
    static constexpr double ExpectTimeoutSeconds = 30;

    // Any thread. Work runs at the next Drain, in posting order.
    static void Post(std::function<void()> work);
    // Main thread. Runs the work posted before this call; work posted meanwhile waits for the
    // next Drain. An exception from one item is logged and the rest still run.
    static void Drain();
    // Any thread: items waiting for Drain.
    static size_t PendingCount();
    // Tests: drops everything queued, expected work included.
    static void Reset();

    // Main thread: a worker is about to answer once, through Post(slot, work). In a reproducible
    // run the answer runs at the Drain `frames` Drains after this call, that Drain waiting for the
    // worker if it is late, so the frame it lands on never depends on thread timing; otherwise it
    // runs at the first Drain after it arrives.
    static std::shared_ptr<ExpectedWork> Expect(int frames = ExpectFrames);
    // Any thread, once per slot: the expected answer.
    static void Post(const std::shared_ptr<ExpectedWork>& slot, std::function<void()> work);
    // Headless runs and the test harness are reproducible; windowed runs are not (default off).
    static void SetReproducible(bool on);
    static bool IsReproducible();
};

}  // namespace Engine::Rx
