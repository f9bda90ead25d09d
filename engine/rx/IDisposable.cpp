/*
 * Puts a shared-owned disposable into a group and returns it, so calls can be chained.
 */
#include "engine/rx/IDisposable.h"

#include "engine/base/Log.h"
#include "engine/rx/CompositeDisposable.h"

namespace Engine::Rx {

std::shared_ptr<IDisposable> IDisposable::AddTo(CompositeDisposable& group) {
    // lock() gives null for an object without a shared_ptr owner, where shared_from_this() would
    // throw.
    auto self = weak_from_this().lock();
    if (!self) {
        Log::Error("Rx: AddTo on a disposable that is not held by a shared_ptr; it was not added");
        return nullptr;
    }
    group.Add(self);
    return self;
}

DisposablePtr AddTo(DisposablePtr disposable, CompositeDisposable& group) {
    if (disposable) group.Add(disposable);
    return disposable;
}

}  // namespace Engine::Rx
