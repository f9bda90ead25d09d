#pragma once
#include <memory>

#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// Disposes `underlying` once its holder and every share taken from it have been disposed. The
// holder's own share is released by Dispose(); GetDisposable() hands out one more share each call.
// A share gives its count back when disposed (once) or when it is destroyed undisposed, so a share
// that is simply dropped never keeps the underlying alive. Make it with std::make_shared (shares
// keep it alive). Main thread only.
class RefCountDisposable final : public IDisposable {
public:
    explicit RefCountDisposable(DisposablePtr underlying);

    // A new share; an inert disposable once the underlying has been disposed.
    DisposablePtr GetDisposable();
    // Releases the holder's share (the first call only).
    void Dispose() override;
    // Whether the underlying has been disposed.
    bool IsDisposed() const { return disposed; }
    // Shares handed out and not yet given back.
    int ShareCount() const { return shares; }

private:
    friend class RefCountShare;
    void Release();
    void DisposeUnderlyingIfDone();

    DisposablePtr underlying;
    int shares = 0;
    bool holderReleased = false;
    bool disposed = false;
};

}  // namespace Engine::Rx
