#include "engine/tasks/CancellationTokenSource.h"

#include "engine/tasks/Scheduler.h"

namespace Engine::Tasks {

CancellationTokenSource::CancellationTokenSource() : state(std::make_shared<Detail::CancellationState>()) {}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        Dispose();
        state = std::move(other.state);
    }
    return *this;
}

void CancellationTokenSource::Cancel() {
    if (!state || state->cancelled || state->disposed) return;
    state->cancelled = true;
    // Keep the state alive even if a callback destroys this source; take callbacks one at a time so
    // that one disposed by an earlier callback does not run.
    auto keep = state;
    while (!keep->callbacks.empty()) {
        auto callback = std::move(keep->callbacks.front().second);
        keep->callbacks.erase(keep->callbacks.begin());
        try {
            callback();
        } catch (...) {
            Scheduler::ReportUnobserved(std::current_exception());
        }
    }
}

void CancellationTokenSource::Dispose() {
    if (!state || state->disposed) return;
    state->disposed = true;
    state->callbacks.clear();
}

}  // namespace Engine::Tasks
