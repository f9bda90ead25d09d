#pragma once
#include <functional>

namespace Engine {

// Frames as long as the wall clock says, for tools that run the engine without a window. Before
// each frame it waits on the network (at most 5 ms), or naps 1 ms when nothing is in flight, so an
// idle wait (a timer, a retry delay) does not spin. The clock runs from construction.
class WallClockFrames {
public:
    WallClockFrames();
    // One frame as long as the time since the last one (or since construction).
    void Frame();
    // Frames until `done()`, which is asked before each.
    void StepUntil(const std::function<bool()>& done);

private:
    double last;
};

}  // namespace Engine
