#pragma once
#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// Holds one replaceable disposable: setting a new one disposes the previous ("the current load").
// After Dispose, anything set is disposed at once. Main thread only.
class SerialDisposable final : public IDisposable {
public:
    ~SerialDisposable() override;
    void Set(DisposablePtr next);
    const DisposablePtr& Get() const { return current; }
    void Dispose() override;
    bool IsDisposed() const { return disposed; }

private:
    DisposablePtr current;
    bool disposed = false;
};

}  // namespace Engine::Rx
