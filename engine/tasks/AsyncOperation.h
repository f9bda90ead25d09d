#pragma once
#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {

// Anything with `bool IsDone() const` (scene loads, asset loads, web requests). Awaiting one in a
// Task polls IsDone() at each pump; the awaited value is op.Result() when the type has one.
template <class T>
concept AsyncOperation = requires(const T& op) {
    { op.IsDone() } -> std::convertible_to<bool>;
};

namespace Detail {

template <class A>
concept DirectAwaitable = requires(A&& a) {
    a.await_ready();
}
|| requires(A&& a) {
    std::forward<A>(a).operator co_await();
};

// An operation awaited as is: not already an awaiter in its own right.
template <class A>
concept PlainAsyncOperation = AsyncOperation<std::remove_cvref_t<A>> && !DirectAwaitable<A>;

// Holds the operation by reference when given an lvalue (it must outlive the await), by value
// otherwise. Cancelling abandons the wait only; the operation itself goes on.
template <class Op>
class AsyncOperationAwaiter : public WaitNode {
public:
    AsyncOperationAwaiter(Op&& op, CancellationToken token)
        : WaitNode(std::move(token)), op(std::forward<Op>(op)) {}

    bool await_ready() {
        cancelled = token.IsCancellationRequested();
        return cancelled;
    }
    void await_suspend(std::coroutine_handle<> h) { Suspend(h, 1); }
    decltype(auto) await_resume() {
        ThrowIfFailed();
        if constexpr (requires { op.Result(); }) return op.Result();
    }

    bool Poll() override {
        try {
            return static_cast<bool>(op.IsDone());
        } catch (...) {
            failure = std::current_exception();
            return true;
        }
    }

private:
    Op op;
};

}  // namespace Detail

// Awaits an operation with a token: `co_await WithCancellation(op, token)`.
template <class Op>
requires AsyncOperation<std::remove_cvref_t<Op>> Detail::AsyncOperationAwaiter<Op> WithCancellation(
    Op&& op, CancellationToken token) {
    return Detail::AsyncOperationAwaiter<Op>(std::forward<Op>(op), std::move(token));
}

}  // namespace Engine::Tasks
