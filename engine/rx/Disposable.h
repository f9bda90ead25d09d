#pragma once
#include <functional>

#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// Factories of simple disposables.
class Disposable {
public:
    // Runs onDispose on the first Dispose only; the function is released after it ran.
    static DisposablePtr Create(std::function<void()> onDispose);
    // Disposing it does nothing; shared by everyone.
    static const DisposablePtr Empty;
};

// A disposable that only remembers that it was disposed (cancellation flags).
class BooleanDisposable final : public IDisposable {
public:
    void Dispose() override { disposed = true; }
    bool IsDisposed() const { return disposed; }

private:
    bool disposed = false;
};

}  // namespace Engine::Rx
