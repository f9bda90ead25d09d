/*
 * Steps frames on the calling thread, sleeping until a steady-clock deadline before each one
 * unless unpaced, until the callback returns false.
 */
#include "engine/host/FrameLoop.h"

#include <chrono>
#include <thread>

#include "engine/platform/Application.h"

namespace Engine {

void RunFrames(const FrameLoopSettings& settings, std::function<bool(float dt)> frame,
               std::function<void()> finished) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto next = last;
    for (;;) {
        // Unpaced runs keep this step whatever `fixedDelta` says.
        float dt = settings.fixedDeltaTime;
        if (!settings.unpaced) {
            int fps = Application::targetFrameRate();
            if (fps <= 0) fps = 60;
            auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            // Deadlines advance by whole periods, so a late wake-up shortens the next wait instead
            // of adding drift.
            next += period;
            auto now = Clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > period * 4)
                next = now;  // fell far behind: don't sprint to catch up
            now = Clock::now();
            if (!settings.fixedDelta) dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (!frame(dt)) break;
    }
    if (finished) finished();
}

}  // namespace Engine
