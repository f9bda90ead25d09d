#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {

namespace Detail {

// Every awaiter below throws OperationCanceledException at the co_await when its token is already
// cancelled, and at the next pump when it is cancelled during the wait. None completes inside the
// co_await that starts it.

class FrameAwaiter : public WaitNode {
public:
    FrameAwaiter(int64_t frames, CancellationToken token) : WaitNode(std::move(token)), frames(frames) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h) { Suspend(h, frames); }
    void await_resume() const { ThrowIfFailed(); }
    bool Poll() override { return true; }

private:
    int64_t frames;
};

class DelayAwaiter : public WaitNode {
public:
    DelayAwaiter(double seconds, bool unscaled, CancellationToken token)
        : WaitNode(std::move(token)), seconds(seconds), unscaled(unscaled) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const { ThrowIfFailed(); }
    bool Poll() override;

private:
    double seconds;
    double elapsed = 0;
    bool unscaled;
};

class PredicateAwaiter : public WaitNode {
public:
    PredicateAwaiter(std::function<bool()> predicate, bool resumeWhen, CancellationToken token)
        : WaitNode(std::move(token)), predicate(std::move(predicate)), resumeWhen(resumeWhen) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h) { Suspend(h, 1); }
    void await_resume() const { ThrowIfFailed(); }
    bool Poll() override;

private:
    std::function<bool()> predicate;
    bool resumeWhen;
};

}  // namespace Detail

// Resumes at the first pump of the next frame.
Detail::FrameAwaiter NextFrame(CancellationToken token = {});
// Resumes at the next pump that starts (this frame's, if it has not run yet).
Detail::FrameAwaiter Yield(CancellationToken token = {});
// Resumes at the first pump `frames` frames later; 0 acts as Yield(). Negative: std::invalid_argument.
Detail::FrameAwaiter DelayFrame(int frames, CancellationToken token = {});
// Adds Time::deltaTime() (or unscaledDeltaTime()) at each pump from the next frame on and resumes once
// `seconds` have passed. Negative or NaN: std::invalid_argument.
Detail::DelayAwaiter Delay(double seconds, CancellationToken token = {}, bool unscaled = false);
// Checks the predicate at each pump from the next frame on; resumes once it holds (WaitUntil) or no
// longer holds (WaitWhile). A predicate that throws ends the wait with that exception.
Detail::PredicateAwaiter WaitUntil(std::function<bool()> predicate, CancellationToken token = {});
Detail::PredicateAwaiter WaitWhile(std::function<bool()> predicate, CancellationToken token = {});

}  // namespace Engine::Tasks
