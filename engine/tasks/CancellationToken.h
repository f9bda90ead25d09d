#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine::Tasks {

namespace Detail {
// Shared by a source and all its tokens; outlives the source while tokens hold it.
struct CancellationState {
    bool cancelled = false;
    bool disposed = false;
    uint64_t nextId = 1;
    std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
};
}  // namespace Detail

// Undoes one Register. Disposing (or destroying) it before the cancel means the callback never runs.
// Move-only. Main thread only.
class [[nodiscard]] CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;
    CancellationTokenRegistration(std::weak_ptr<Detail::CancellationState> state, uint64_t id)
        : state(std::move(state)), id(id) {}
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration() { Dispose(); }

    void Dispose();

private:
    std::weak_ptr<Detail::CancellationState> state;
    uint64_t id = 0;
};

// A view on a CancellationTokenSource; cheap to copy. The default token is never cancelled.
// Main thread only.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state) : state(std::move(state)) {}

    static CancellationToken None() { return {}; }
    bool IsCancellationRequested() const { return state && state->cancelled; }
    // False for None() and for tokens whose source was disposed before cancelling.
    bool CanBeCanceled() const { return state && (state->cancelled || !state->disposed); }
    // Throws OperationCanceledException when cancellation was requested.
    void ThrowIfCancellationRequested() const;

    // Runs callback once at Cancel(), or at once when already cancelled (then the registration is
    // empty). Exceptions from a callback go to the unobserved-exception handler.
    CancellationTokenRegistration Register(std::function<void()> callback) const;

    bool operator==(const CancellationToken& other) const { return state == other.state; }

private:
    std::shared_ptr<Detail::CancellationState> state;
};

}  // namespace Engine::Tasks
