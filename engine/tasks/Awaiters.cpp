/*
 * Creates the frame, delay and predicate awaiters and decides when a wait is over. The factory
 * functions reject bad arguments before an awaiter exists. An awaiter skips suspension just for a
 * token that is already cancelled; otherwise it suspends for a number of frames and is then polled
 * at pumps until Poll returns true.
 */
#include "engine/tasks/Awaiters.h"

#include <cmath>
#include <stdexcept>

#include "engine/base/Time.h"

namespace Engine::Tasks {
namespace Detail {
namespace {
// A fixed step summed in float misses its total by a hair; without slack 0.1 s at 0.02 s would take
// six frames instead of five.
constexpr double DelaySlack = 1e-6;
}  // namespace

bool FrameAwaiter::await_ready() {
    // Returning true skips the suspension, so await_resume runs at once and can throw because of
    // the stored flag.
    cancelled = token.IsCancellationRequested();
    return cancelled;
}

bool DelayAwaiter::await_ready() {
    cancelled = token.IsCancellationRequested();
    return cancelled;
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> h) {
    elapsed = 0;
    // Waiting one frame first keeps the delta of the starting frame out of the sum.
    Suspend(h, 1);
}

bool DelayAwaiter::Poll() {
    elapsed += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
    return elapsed + DelaySlack >= seconds;
}

bool PredicateAwaiter::await_ready() {
    cancelled = token.IsCancellationRequested();
    return cancelled;
}

bool PredicateAwaiter::Poll() {
    try {
        // One class serves both waits: resumeWhen is true for WaitUntil and false for WaitWhile.
        return predicate() == resumeWhen;
    } catch (...) {
        // The exception is stored rather than thrown into the pump; returning true ends the wait
        // so that it can surface at the co_await.
        failure = std::current_exception();
        return true;
    }
}

}  // namespace Detail

Detail::FrameAwaiter NextFrame(CancellationToken token) {
    return Detail::FrameAwaiter(1, std::move(token));
}

Detail::FrameAwaiter Yield(CancellationToken token) {
    return Detail::FrameAwaiter(0, std::move(token));
}

Detail::FrameAwaiter DelayFrame(int frames, CancellationToken token) {
    if (frames < 0) throw std::invalid_argument("DelayFrame: frames must not be negative");
    return Detail::FrameAwaiter(frames, std::move(token));
}

Detail::DelayAwaiter Delay(double seconds, CancellationToken token, bool unscaled) {
    // Written as a negation to reject NaN too. With `seconds < 0` NaN would pass, and since no sum
    // compares >= NaN, the delay would never end.
    if (!(seconds >= 0)) throw std::invalid_argument("Delay: seconds must be a number not below 0");
    return Detail::DelayAwaiter(seconds, unscaled, std::move(token));
}

Detail::PredicateAwaiter WaitUntil(std::function<bool()> predicate, CancellationToken token) {
    if (!predicate) throw std::invalid_argument("WaitUntil: predicate is empty");
    return Detail::PredicateAwaiter(std::move(predicate), true, std::move(token));
}

Detail::PredicateAwaiter WaitWhile(std::function<bool()> predicate, CancellationToken token) {
    if (!predicate) throw std::invalid_argument("WaitWhile: predicate is empty");
    return Detail::PredicateAwaiter(std::move(predicate), false, std::move(token));
}

}  // namespace Engine::Tasks
