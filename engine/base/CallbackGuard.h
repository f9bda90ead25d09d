#pragma once
// The one guard around game code that the frame calls (behaviour hooks, trigger and contact
// callbacks, frame and start-up hooks): whatever the callback throws, a std::exception or not, is
// logged as an error and goes no further, so one faulty callback never takes the frame down.
// Main thread only (the log is).
#include <exception>
#include <string>
#include <utility>

namespace Engine {

// Logs "<who> threw: <what>" as an error; "<who> threw" when `error` is not a std::exception.
void LogCallbackException(const std::string& who, const std::exception_ptr& error);

// Runs `callback`; false when it threw. `who()` names the callback for the log line (a string);
// it is called only then, so naming costs nothing on the way through.
template <typename F, typename Who>
bool RunGuarded(F&& callback, Who&& who) {
    try {
        std::forward<F>(callback)();
        return true;
    } catch (...) {
        LogCallbackException(who(), std::current_exception());
        return false;
    }
}

}  // namespace Engine
