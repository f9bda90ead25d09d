/*
 * Two independent flags let Set and Dispose come in either order, with the held value disposed
 * once.
 */
#include "engine/rx/SingleAssignmentDisposable.h"

#include <utility>

#include "engine/base/Log.h"

namespace Engine::Rx {

SingleAssignmentDisposable::~SingleAssignmentDisposable() {
    Dispose();
}

void SingleAssignmentDisposable::Set(DisposablePtr value) {
    if (assigned) {
        Log::Error("Rx: SingleAssignmentDisposable set twice; the second value was disposed");
        if (value) value->Dispose();
        return;
    }
    // Marked before the disposed check, so a Set after Dispose, or one with null, also uses up the
    // single assignment.
    assigned = true;
    if (disposed) {
        if (value) value->Dispose();
        return;
    }
    current = std::move(value);
}

void SingleAssignmentDisposable::Dispose() {
    if (disposed) return;
    disposed = true;
    DisposablePtr held = std::exchange(current, nullptr);
    if (held) held->Dispose();
}

}  // namespace Engine::Rx
