#pragma once
#include <functional>

namespace Engine {

struct FrameLoopSettings {
    // Every frame advances time by `fixedDeltaTime` (headless runs, reproducible page runs);
    // otherwise by the time the frame really took.
    bool fixedDelta = false;
    float fixedDeltaTime = 1.0f / 60.0f;
    // No waiting between frames (headless): the next frame starts as soon as one ends.
    bool unpaced = false;
};

// Calls `frame(dt)` once a frame until it returns false, then `finished()`, paced to
// Application::targetFrameRate (60 when unset). On the desktop the loop runs here and this returns
// after `finished`; in a page the browser's animation frames drive it and this returns at once.
// Main thread only.
void RunFrames(const FrameLoopSettings& settings, std::function<bool(float dt)> frame,
               std::function<void()> finished);

}  // namespace Engine
