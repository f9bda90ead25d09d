#pragma once
// Test helpers of the stream tests: a recording subscriber and a frame stepper.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/rx/FramePump.h"
#include "engine/rx/MainThreadDispatcher.h"
#include "engine/rx/Observable.h"
#include "engine/rx/UnhandledError.h"

namespace Engine::Rx::Testing {

// Everything one subscription received.
template <typename T>
struct Recorder {
    std::vector<T> values;
    std::vector<std::string> errors;
    int completed = 0;

    DisposablePtr Watch(const Observable<T>& stream) {
        return stream.Subscribe(
            [this](const T& v) { values.push_back(v); },
            [this](std::exception_ptr e) { errors.push_back(UnhandledError::Describe(e)); },
            [this] { ++completed; });
    }
    bool Ended() const { return completed > 0 || !errors.empty(); }
};

// Starts frame N+1 the way the loop does: frame count, delta times, clock.
inline void BeginFrame(float dt) {
    auto& t = Time::Mutable();
    ++t.frameCount;
    t.unscaledDeltaTime = dt;
    t.deltaTime = dt * t.timeScale;
    t.unscaledTime += dt;
    t.time += t.deltaTime;
}

// One whole frame: clock, then the pumps in loop order.
inline void StepFrame(float dt = 1.0f / 60) {
    BeginFrame(dt);
    FramePump::FixedUpdate();
    FramePump::Update();
    MainThreadDispatcher::Drain();
    FramePump::LateUpdate();
    FramePump::EndOfFrame();
}

inline void ResetWorld() {
    FramePump::Reset();
    MainThreadDispatcher::Reset();
    Time::Reset();
    Log::ResetCounts();
    Log::SetInfoToStderr(false);
}

}  // namespace Engine::Rx::Testing
