#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>

#include "engine/tasks/CancellationToken.h"

namespace Engine::Tasks {
class Scheduler;
}

namespace Engine::Tasks::Detail {

// One suspended await, polled by Scheduler::Update. Lives inside the awaiting coroutine's frame (it
// is the awaiter), so destroying the frame unlinks it. The compiler may move an awaiter into the
// frame before it suspends; a move never carries a link.
class WaitNode {
public:
    WaitNode() = default;
    explicit WaitNode(CancellationToken token) : token(std::move(token)) {}
    WaitNode(WaitNode&& other) noexcept
        : token(std::move(other.token)), failure(std::move(other.failure)), cancelled(other.cancelled) {}
    WaitNode& operator=(WaitNode&&) = delete;
    virtual ~WaitNode();

    // Called at a pump once the node is eligible; true resumes the awaiter. Must not throw: store
    // a failure in `failure` and return true.
    virtual bool Poll() = 0;

    bool IsLinked() const { return linked; }

protected:
    // Links the node so that handle resumes at a pump: with frames == 0 at the next pump that
    // starts, with frames == n at the first pump of the n-th frame after the current one.
    void Suspend(std::coroutine_handle<> h, int64_t frames);
    // Throws the failure, or OperationCanceledException when woken by cancellation.
    void ThrowIfFailed() const;

    CancellationToken token;
    std::exception_ptr failure;
    bool cancelled = false;

private:
    friend class Engine::Tasks::Scheduler;
    std::coroutine_handle<> handle;
    WaitNode* prev = nullptr;
    WaitNode* next = nullptr;
    uint64_t seq = 0;
    int64_t readyKey = 0;
    bool linked = false;
};

}  // namespace Engine::Tasks::Detail
