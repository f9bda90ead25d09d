#pragma once
#include <memory>

#include "engine/tasks/CancellationToken.h"

namespace Engine::Tasks {

// Owns a cancellation signal. Tokens stay valid after the source is gone. Dispose() (also run by
// the destructor) drops registered callbacks without running them; Cancel() after Dispose() does
// nothing. Move-only. Main thread only.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&&) noexcept = default;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    ~CancellationTokenSource() { Dispose(); }

    CancellationToken Token() const { return CancellationToken(state); }
    bool IsCancellationRequested() const { return state && state->cancelled; }
    // Sets the flag, then runs the callbacks in registration order. Later calls do nothing.
    void Cancel();
    void Dispose();
    bool IsDisposed() const { return !state || state->disposed; }

private:
    std::shared_ptr<Detail::CancellationState> state;
};

}  // namespace Engine::Tasks
