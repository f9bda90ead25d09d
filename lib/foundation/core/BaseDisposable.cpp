/*
 * Runs an object's release steps at most once, whether it is disposed explicitly or merely
 * destroyed. Both paths share the disposed flag, so whichever comes first turns the other into a
 * no-op.
 */
#include "lib/foundation/core/BaseDisposable.h"

#include "engine/base/CallbackGuard.h"
#include "lib/foundation/core/TypeFullName.h"

namespace Zelk {

void BaseDisposable::Dispose() {
    if (disposed) return;
    // Set before the steps run, so a step that calls Dispose again returns at once.
    disposed = true;
    auto who = [this] { return DemangledDottedName(typeid(*this)) + " disposal"; };
    Engine::RunGuarded([this] { DisposeUnmanaged(); }, who);
    Engine::RunGuarded([this] { DisposeManaged(); }, who);
}

void BaseDisposable::Finalize() noexcept {
    if (disposed) return;
    disposed = true;
    try {
        // The log text is fixed because, during destruction, typeid no longer sees the most
        // derived class.
        Engine::RunGuarded([this] { DisposeUnmanaged(); },
                           [] { return std::string("a disposable destroyed undisposed"); });
    } catch (...) {
        // Logging itself failed (out of memory): a destructor still must not throw.
    }
}

}  // namespace Zelk
