#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/tasks/Scheduler.h"

namespace Engine::Tasks::Testing {

// Fresh clock and scheduler per test; unobserved failures collected as messages; Step() plays one
// frame: clock forward by a fixed delta, then the pump.
class TasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Scheduler::Reset();
        Log::SetInfoToStderr(false);
        Scheduler::SetUnobservedExceptionHandler(
            [this](std::exception_ptr e) { unobserved.push_back(DescribeException(e)); });
    }
    void TearDown() override {
        Scheduler::Reset();
        Scheduler::SetUnobservedExceptionHandler({});
        Time::Reset();
    }

    // Starts the next frame without pumping (as if behaviours' Update ran).
    static void BeginFrame(float dt = 0.02f) {
        auto& t = Time::Mutable();
        ++t.frameCount;
        t.unscaledDeltaTime = dt;
        t.deltaTime = dt * t.timeScale;
        t.unscaledTime += dt;
        t.time += t.deltaTime;
    }
    static void Step(float dt = 0.02f) {
        BeginFrame(dt);
        Scheduler::Update();
    }
    static void Steps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Step(dt);
    }

    std::vector<std::string> unobserved;
};

// Counts live instances, to prove that a frame's locals were destroyed.
struct LiveCounter {
    explicit LiveCounter(int& live) : live(&live) { ++live; }
    LiveCounter(const LiveCounter&) = delete;
    ~LiveCounter() { --*live; }
    int* live;
};

}  // namespace Engine::Tasks::Testing
