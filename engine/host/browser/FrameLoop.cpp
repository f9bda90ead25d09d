// The browser's animation frames drive the loop: one callback per frame the page is drawn, never
// while the tab is hidden. Frames that come sooner than the target rate allows are skipped.
#include "engine/host/FrameLoop.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/platform/Application.h"

namespace Engine {
namespace {
struct Loop {
    FrameLoopSettings settings;
    std::function<bool(float)> frame;
    std::function<void()> finished;
    double last = 0;
    std::vector<float> costs;  // milliseconds of work of the frames since the last report
    bool reportedFirst = false;
};

// The page's clock (milliseconds since navigation) when the first frame was drawn, for the
// page's own measurements.
EM_JS(void, plume_first_frame_drawn, (), { Module["plumeFirstFrameMs"] = performance.now(); });

// Every 600 frames, the median and 95th percentile of what the frames' work took (the page's
// own figure; the desktop's trace has no such line).
constexpr size_t StatsFrames = 600;
void ReportFrameCosts(std::vector<float>& costs) {
    std::vector<float> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) {
        const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(q * sorted.size())) - 1);
        return std::round(sorted[i] * 100.0) / 100.0;
    };
    Trace::Emit("frameStats", {{"frames", sorted.size()}, {"medianMs", at(0.5)}, {"p95Ms", at(0.95)}});
    costs.clear();
}
Loop* running = nullptr;

void OnAnimationFrame(void*) {
    Loop& loop = *running;
    const double now = emscripten_get_now();
    int fps = Application::targetFrameRate();
    if (fps <= 0) fps = 60;
    // A 120 Hz screen calls twice as often as a 60 fps game wants; a little slack keeps a 60 Hz
    // screen's jittery calls from being skipped.
    if (loop.last > 0 && now - loop.last < 1000.0 / fps * 0.8) return;
    float dt = loop.settings.fixedDeltaTime;
    if (!loop.settings.fixedDelta) {
        dt = loop.last > 0 ? static_cast<float>((now - loop.last) / 1000.0) : loop.settings.fixedDeltaTime;
        // Back from a hidden tab: one ordinary frame, not the whole absence at once.
        if (dt > 0.25f) dt = loop.settings.fixedDeltaTime;
    }
    loop.last = now;
    const bool more = loop.frame(dt);
    if (loop.costs.empty() && !loop.reportedFirst) {
        loop.reportedFirst = true;
        plume_first_frame_drawn();
    }
    loop.costs.push_back(static_cast<float>(emscripten_get_now() - now));
    if (loop.costs.size() >= StatsFrames) ReportFrameCosts(loop.costs);
    if (more) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<Loop> ended(running);
    running = nullptr;
    if (ended->finished) ended->finished();
}
}  // namespace

void RunFrames(const FrameLoopSettings& settings, std::function<bool(float dt)> frame,
               std::function<void()> finished) {
    running = new Loop{settings, std::move(frame), std::move(finished), 0, {}, false};
    // 0: the browser's own frame rate (requestAnimationFrame); false: return to the caller now.
    emscripten_set_main_loop_arg(&OnAnimationFrame, nullptr, 0, false);
}

}  // namespace Engine
