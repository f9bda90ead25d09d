#pragma once
#include "engine/rx/IDisposable.h"

namespace Zelk {

// Base of the library's disposable objects: disposal runs at most once. Dispose() sets the flag,
// then runs DisposeUnmanaged, then DisposeManaged. An object destroyed without Dispose runs
// DisposeUnmanaged only (what nobody else would give back); since a base destructor cannot reach
// a derived class's step, every class that overrides DisposeUnmanaged calls Finalize() from its
// own destructor. Neither path lets an exception out: a step that throws is logged as an error and
// the rest still runs. Main thread only.
class BaseDisposable : public virtual Engine::Rx::IDisposable {
public:
    ~BaseDisposable() override = default;
    void Dispose() override;
    bool IsDisposed() const { return disposed; }

protected:
    virtual void DisposeUnmanaged() {}
    virtual void DisposeManaged() {}
    // The destruction path: the unmanaged step alone, once, unless Dispose ran.
    void Finalize() noexcept;

    bool disposed = false;
};

}  // namespace Zelk
