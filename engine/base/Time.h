#pragma once
#include <cstdint>

namespace Engine {

// Frame time, written only by the frame loop (main thread). Seconds throughout.
// Scaled values follow timeScale; unscaled ones are wall time in windowed runs and the fixed
// delta in headless runs.
class Time {
public:
    static float deltaTime() { return s.deltaTime; }
    static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
    static double time() { return s.time; }
    static double unscaledTime() { return s.unscaledTime; }
    static float timeScale() { return s.timeScale; }
    static void setTimeScale(float scale) { s.timeScale = scale < 0 ? 0 : scale; }
    // Frames begun so far: 0 before the first frame, 1 during the first.
    static int64_t frameCount() { return s.frameCount; }
    // Length of one physics step (0.02 s).
    static float fixedDeltaTime() { return s.fixedDeltaTime; }
    // True while the loop runs fixed steps (FixedUpdate); deltaTime then reads fixedDeltaTime.
    static bool inFixedStep() { return s.inFixedStep; }

    struct State {
        float deltaTime = 0;
        float unscaledDeltaTime = 0;
        double time = 0;
        double unscaledTime = 0;
        float timeScale = 1;
        int64_t frameCount = 0;
        float fixedDeltaTime = 0.02f;
        bool inFixedStep = false;
    };
    // The loop's (and tests') access to the clock. Reset() starts a fresh clock.
    static State& Mutable() { return s; }
    static void Reset() { s = State{}; }

private:
    static State s;
};

// Defined outside the class: g++ 12 rejects State's default initializers while Time is incomplete.
inline Time::State Time::s{};

}  // namespace Engine
