/*
 * Registers callbacks to run on cancellation and lets each one be withdrawn. Register appends to a
 * list in the state shared by a source and its tokens and returns a handle with the entry's id.
 * The handle refers to that state weakly, so it does not keep it alive, and Dispose erases the
 * entry by id.
 */
#include "engine/tasks/CancellationToken.h"

#include <algorithm>

#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Scheduler.h"

namespace Engine::Tasks {

// Ids start at 1, so 0 marks an empty handle; the moved-from one erases nothing when destroyed.
CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : state(std::move(other.state)), id(std::exchange(other.id, 0)) {}

CancellationTokenRegistration& CancellationTokenRegistration::operator=(
    CancellationTokenRegistration&& other) noexcept {
    if (this != &other) {
        // Without this the old callback would stay in the list with no handle left to withdraw it.
        Dispose();
        state = std::move(other.state);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

void CancellationTokenRegistration::Dispose() {
    if (auto s = state.lock()) {
        auto& list = s->callbacks;
        list.erase(
            std::remove_if(list.begin(), list.end(), [this](const auto& entry) { return entry.first == id; }),
            list.end());
    }
    // Makes a second Dispose, such as the destructor's, do nothing.
    state.reset();
    id = 0;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException(*this);
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!callback || !state) return {};
    if (state->cancelled) {
        try {
            callback();
        } catch (...) {
            Scheduler::ReportUnobserved(std::current_exception());
        }
        return {};
    }
    // A disposed source can never cancel, so there is nothing to keep.
    if (state->disposed) return {};
    uint64_t id = state->nextId++;
    state->callbacks.emplace_back(id, std::move(callback));
    return CancellationTokenRegistration(state, id);
}

}  // namespace Engine::Tasks
