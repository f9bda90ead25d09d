#pragma once
#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// Holds a disposable that is set once, possibly after the holder was already disposed (a
// subscription that ends before its handle exists). A second Set is a bug: logged, and the
// extra disposable is disposed. Main thread only.
class SingleAssignmentDisposable final : public IDisposable {
public:
    ~SingleAssignmentDisposable() override;
    void Set(DisposablePtr value);
    void Dispose() override;
    bool IsDisposed() const { return disposed; }

private:
    DisposablePtr current;
    bool assigned = false;
    bool disposed = false;
};

}  // namespace Engine::Rx
