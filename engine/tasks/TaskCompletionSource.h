#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {

namespace Detail {

template <class T>
using StoredResult = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct CompletionState {
    bool done = false;
    std::optional<StoredResult<T>> value;
    std::exception_ptr exception;
};

template <class T>
class CompletionAwaiter : public WaitNode {
public:
    explicit CompletionAwaiter(std::shared_ptr<CompletionState<T>> state) : state(std::move(state)) {}
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { Suspend(h, 0); }
    bool Poll() override { return state->done; }
    T await_resume() {
        if (state->exception) std::rethrow_exception(state->exception);
        if constexpr (!std::is_void_v<T>) {
            // Several tasks may await one source; a move-only value goes to the first.
            if constexpr (std::is_copy_constructible_v<T>)
                return *state->value;
            else
                return std::move(*state->value);
        }
    }

private:
    std::shared_ptr<CompletionState<T>> state;
};

// The last copy of a source going away cancels what still waits on it.
template <class T>
struct CompletionOwner {
    std::shared_ptr<CompletionState<T>> state = std::make_shared<CompletionState<T>>();
    ~CompletionOwner() {
        if (!state->done) {
            state->exception =
                std::make_exception_ptr(OperationCanceledException("The completion source was destroyed."));
            state->done = true;
        }
    }
};

}  // namespace Detail

// Turns a callback API into a task. Copies share one completion (capture it in callbacks). Only the
// first Set* counts; it resumes the awaiting tasks at the next pump, never inside the call. When the
// last copy is destroyed unset, the waiting tasks get OperationCanceledException. Main thread only.
template <class T = void>
class TaskCompletionSource {
public:
    using ValueType = Detail::StoredResult<T>;

    // A task completing with the source; may be called any number of times.
    Task<T> GetTask() const { return Wait(owner->state); }

    // Each returns false when the source was already completed.
    bool SetResult() requires std::is_void_v<T> { return Complete(ValueType{}, nullptr); }
    bool SetResult(ValueType value) requires(!std::is_void_v<T>) {
        return Complete(std::move(value), nullptr);
    }
    bool SetException(std::exception_ptr exception) {
        if (!exception)
            exception = std::make_exception_ptr(std::invalid_argument("SetException with no exception"));
        return Complete(std::nullopt, std::move(exception));
    }
    bool SetCanceled() { return SetException(std::make_exception_ptr(OperationCanceledException())); }

    bool IsCompleted() const { return owner->state->done; }

private:
    static Task<T> Wait(std::shared_ptr<Detail::CompletionState<T>> state) {
        if constexpr (std::is_void_v<T>)
            co_await Detail::CompletionAwaiter<T>(std::move(state));
        else
            co_return co_await Detail::CompletionAwaiter<T>(std::move(state));
    }
    bool Complete(std::optional<ValueType> value, std::exception_ptr exception) {
        auto& s = *owner->state;
        if (s.done) return false;
        s.value = std::move(value);
        s.exception = std::move(exception);
        s.done = true;
        return true;
    }

    std::shared_ptr<Detail::CompletionOwner<T>> owner = std::make_shared<Detail::CompletionOwner<T>>();
};

template <class T = void>
using Promise = TaskCompletionSource<T>;

}  // namespace Engine::Tasks
