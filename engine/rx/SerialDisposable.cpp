/*
 * Set and Dispose both swap the held pointer out before disposing it, so re-entrant calls see the
 * updated state.
 */
#include "engine/rx/SerialDisposable.h"

#include <utility>

namespace Engine::Rx {

SerialDisposable::~SerialDisposable() {
    Dispose();
}

void SerialDisposable::Set(DisposablePtr next) {
    if (disposed) {
        // Ownership was passed in, so a late arrival is ended here, not stored.
        if (next) next->Dispose();
        return;
    }
    DisposablePtr previous = std::exchange(current, std::move(next));
    if (previous) previous->Dispose();
}

void SerialDisposable::Dispose() {
    if (disposed) return;
    disposed = true;
    DisposablePtr previous = std::exchange(current, nullptr);
    if (previous) previous->Dispose();
}

}  // namespace Engine::Rx
