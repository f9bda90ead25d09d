#pragma once
#include <memory>

namespace Engine::Rx {

class CompositeDisposable;

// Something that can be ended: a subscription, a timer, a group of them. Dispose is idempotent.
// Main thread only.
class IDisposable : public std::enable_shared_from_this<IDisposable> {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;

    // Hands this (shared-owned) disposable to group so that it ends with it; returns it for chaining.
    // A disposable not owned by a shared_ptr cannot be shared: that is logged and nothing is added.
    std::shared_ptr<IDisposable> AddTo(CompositeDisposable& group);
};

using DisposablePtr = std::shared_ptr<IDisposable>;

// Free form of IDisposable::AddTo; a null disposable is ignored.
DisposablePtr AddTo(DisposablePtr disposable, CompositeDisposable& group);

}  // namespace Engine::Rx
