#pragma once
#include <cstddef>
#include <memory>

#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

enum class FramePhase { FixedUpdate, Update, LateUpdate, EndOfFrame };

// One subscription's per-frame step, run by FramePump in its phase.
class FrameTicker {
public:
    virtual ~FrameTicker() = default;
    // Runs once per pump of the phase; returning false finishes the ticker.
    virtual bool Tick() = 0;
    bool IsStopped() const { return stopped; }
    void Stop() { stopped = true; }

private:
    bool stopped = false;
};

// Drives the frame streams. The frame loop calls each pump once per frame, in its phase order
// (FixedUpdate per fixed step, Update, LateUpdate, EndOfFrame). A ticker added while its
// phase's pump is not running first ticks at that phase's next pump (the same frame, if it has
// not come yet); one added during that pump first ticks at the following one. Stopping is safe
// at any time, from inside a tick too. An exception from a tick is logged and ends that ticker
// only. Main thread only.
class FramePump {
public:
    static void FixedUpdate();
    static void Update();
    static void LateUpdate();
    static void EndOfFrame();
    // Tests: drops every ticker of every phase.
    static void Reset();

    // The result stops the ticker; the pump owns it until then.
    static DisposablePtr Add(FramePhase phase, std::shared_ptr<FrameTicker> ticker);
    // Tickers of the phase that have not stopped.
    static size_t ActiveCount(FramePhase phase);
};

}  // namespace Engine::Rx
