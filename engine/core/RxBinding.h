#pragma once
#include "engine/core/Component.h"
#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// Ends the subscription when the component (or its object) is destroyed. Returns it for chaining.
// A null component disposes the subscription at once, as a dead owner would.
inline DisposablePtr AddTo(DisposablePtr disposable, Component* owner) {
    if (!disposable) return disposable;
    if (!owner || owner->IsDestroyRequested()) {
        disposable->Dispose();
        return disposable;
    }
    std::weak_ptr<IDisposable> weak = disposable;
    owner->BindToLifetime(
        [weak] {
            if (auto d = weak.lock()) d->Dispose();
        },
        [weak] { return weak.expired(); });
    return disposable;
}

}  // namespace Engine::Rx
