#pragma once
#include <chrono>
#include <thread>

#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"

namespace Engine {

// Frames as long as the wall clock says, for tools that run the engine headless: each frame first
// waits for the network (at most `maxWaitMs`), so waiting on a server does not spin a core.
class WallClockFrames {
public:
    explicit WallClockFrames(int maxWaitMs = 5)
        : maxWaitMs(maxWaitMs), last(Web::WebRequest::MonotonicSeconds()) {}

    void Frame() {
        if (Web::WebRequest::ActiveCount() > 0)
            Web::WebRequest::WaitForActivity(maxWaitMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double now = Web::WebRequest::MonotonicSeconds();
        Runtime::Step(static_cast<float>(now - last));
        last = now;
    }
    template <typename Done>
    void RunUntil(Done done) {
        while (!done()) Frame();
    }

private:
    int maxWaitMs;
    double last;
};

}  // namespace Engine
