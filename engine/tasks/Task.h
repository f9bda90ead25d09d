#pragma once
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/tasks/AsyncOperation.h"
#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

template <class T = void>
class Task;

namespace Detail {

class TaskAwaiterBase;

// State shared by every task's promise. The frame belongs to its Task until Forget(); a forgotten
// frame frees itself when it finishes.
class PromiseBase {
public:
    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;
    ~PromiseBase();

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
#if defined(__wasm__) && !defined(__wasm_tail_call__)
        // Without tail calls the waiter is resumed from here (a nested call, not a transfer);
        // nothing of this frame is touched after, since the waiter may destroy it.
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept {
            h.promise().Finish().resume();
        }
#else
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().Finish();
        }
#endif
        void await_resume() noexcept {}
    };

    // Eager, like the frame loop's own routines: the body runs up to its first suspension at the call.
    std::suspend_never initial_suspend() noexcept {
        return {};
    }
    FinalAwaiter final_suspend() noexcept {
        return {};
    }
    void unhandled_exception() noexcept;

    template <class A>
    decltype(auto) await_transform(A&& awaitable) {
        if constexpr (PlainAsyncOperation<A>) {
            return AsyncOperationAwaiter<A>(std::forward<A>(awaitable), CancellationToken{});
        } else {
            return std::forward<A>(awaitable);
        }
    }

    TaskStatus Status() const;
    // Sends a failure nobody observed to the scheduler's handler, at most once.
    void ReportIfUnobserved() noexcept;
    void Detach();
    // Marks the failure observed and rethrows it, if there is one.
    void Rethrow();

    std::coroutine_handle<> self;
    TaskAwaiterBase* waiter = nullptr;
    std::exception_ptr exception;
    bool completed = false;
    bool canceled = false;
    bool observed = false;
    bool detached = false;
    PromiseBase* detachedPrev = nullptr;
    PromiseBase* detachedNext = nullptr;

private:
    std::coroutine_handle<> Finish() noexcept;
};

template <class T>
class TaskPromise : public PromiseBase {
public:
    static_assert(!std::is_reference_v<T>, "Task<T&> is not supported; return a pointer or a value");
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    std::optional<T> value;
};

template <>
class TaskPromise<void> : public PromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

// An await on another task. Resumed inline when that task finishes; if that task's frame is destroyed
// first, resumed at the next pump with OperationCanceledException.
class TaskAwaiterBase : public WaitNode {
public:
    explicit TaskAwaiterBase(PromiseBase* promise) : promise(promise) {}
    TaskAwaiterBase(TaskAwaiterBase&& other) noexcept
        : WaitNode(std::move(other)), promise(other.promise), resumeHandle(other.resumeHandle) {}
    ~TaskAwaiterBase() override { Release(); }

    bool await_ready() const {
        if (!promise) throw std::logic_error("co_await on an empty Task");
        return promise->completed;
    }
    void await_suspend(std::coroutine_handle<> h) {
        resumeHandle = h;
        promise->waiter = this;
    }
    bool Poll() override { return true; }

    std::coroutine_handle<> ResumeHandle() const { return resumeHandle; }
    void OnAbandoned() {
        promise = nullptr;
        Suspend(resumeHandle, 0);
    }

protected:
    PromiseBase* Checked() const {
        if (!promise) throw OperationCanceledException("The awaited task was destroyed before it finished.");
        promise->Rethrow();
        return promise;
    }
    // Idempotent: the owning awaiter runs it before its task dies, the base destructor again after.
    void Release() {
        if (promise && promise->waiter == this) promise->waiter = nullptr;
        promise = nullptr;
    }

    PromiseBase* promise;
    std::coroutine_handle<> resumeHandle;
};

// `co_await task` on an lvalue: the task keeps its result; T& is returned.
template <class T>
class TaskRefAwaiter : public TaskAwaiterBase {
public:
    using TaskAwaiterBase::TaskAwaiterBase;
    std::add_lvalue_reference_t<T> await_resume() {
        auto* p = Checked();
        if constexpr (!std::is_void_v<T>) return *static_cast<TaskPromise<T>*>(p)->value;
    }
};

// `co_await std::move(task)` or on a temporary: the awaiter owns the task; T is moved out.
template <class T>
class TaskOwningAwaiter : public TaskAwaiterBase {
public:
    explicit TaskOwningAwaiter(Task<T>&& task);
    TaskOwningAwaiter(TaskOwningAwaiter&& other) noexcept
        : TaskAwaiterBase(nullptr), task(std::move(other.task)) {
        promise = task.Promise();
        other.promise = nullptr;
    }
    ~TaskOwningAwaiter() override { Release(); }  // before `task` dies
    T await_resume() {
        auto* p = Checked();
        if constexpr (!std::is_void_v<T>) return std::move(*static_cast<TaskPromise<T>*>(p)->value);
    }

private:
    Task<T> task;
};

// Waits for the task to finish without observing its result or failure.
class TaskCompletionAwaiter : public TaskAwaiterBase {
public:
    using TaskAwaiterBase::TaskAwaiterBase;
    void await_resume() const noexcept {}
};

}  // namespace Detail

// An eager coroutine task (the body starts at the call), resumed from Scheduler::Update. Move-only.
// Destroying a task that has not finished stops it: its frame and pending awaits are freed, and a
// task awaiting it gets OperationCanceledException. A failure nobody observed (Result, co_await) is
// reported to the unobserved-exception handler once, when the task is destroyed or, after
// Forget(), when it finishes. Main thread only.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = Detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle(handle) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Drop();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Drop(); }

    // False for a default-constructed, moved-from or forgotten task.
    bool IsValid() const { return static_cast<bool>(handle); }
    bool IsCompleted() const { return handle && handle.promise().completed; }
    TaskStatus Status() const { return handle ? handle.promise().Status() : TaskStatus::Pending; }

    // The value, or the failure rethrown. std::logic_error when not completed or empty.
    std::add_lvalue_reference_t<T> Result() & {
        auto& p = CheckedPromise();
        if constexpr (!std::is_void_v<T>) return *p.value;
    }
    T Result() && {
        auto& p = CheckedPromise();
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }

    // Lets the task run on by itself; this Task becomes empty. Its failure, if never observed,
    // goes to the unobserved-exception handler (cancellation excepted).
    void Forget() {
        if (!handle) return;
        if (handle.promise().completed) {
            Drop();
            return;
        }
        handle.promise().Detach();
        handle = {};
    }

    auto operator co_await() & noexcept { return Detail::TaskRefAwaiter<T>(Promise()); }
    auto operator co_await() && noexcept { return Detail::TaskOwningAwaiter<T>(std::move(*this)); }
    // Awaits the end of the task without rethrowing its failure (which stays unobserved).
    Detail::TaskCompletionAwaiter WhenCompleted() & noexcept {
        return Detail::TaskCompletionAwaiter(Promise());
    }

private:
    template <class U>
    friend class Detail::TaskOwningAwaiter;

    Detail::PromiseBase* Promise() const { return handle ? &handle.promise() : nullptr; }
    promise_type& CheckedPromise() {
        if (!handle) throw std::logic_error("Result() of an empty Task");
        auto& p = handle.promise();
        if (!p.completed) throw std::logic_error("Result() of a Task that has not completed");
        p.Rethrow();
        return p;
    }
    void Drop() noexcept {
        if (!handle) return;
        if (handle.promise().completed) handle.promise().ReportIfUnobserved();
        std::exchange(handle, {}).destroy();
    }

    Handle handle;
};

namespace Detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    self = h;
    return Task<T>(h);
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    self = h;
    return Task<void>(h);
}

template <class T>
TaskOwningAwaiter<T>::TaskOwningAwaiter(Task<T>&& t) : TaskAwaiterBase(nullptr), task(std::move(t)) {
    promise = task.Promise();
}

}  // namespace Detail

inline Task<void> CompletedTask() {
    co_return;
}
template <class T>
Task<T> FromResult(T value) {
    co_return std::move(value);
}
// A task already failed with exception (std::invalid_argument when it is null).
template <class T = void>
Task<T> FromException(std::exception_ptr exception) {
    co_await std::suspend_never{};
    if (exception) std::rethrow_exception(exception);
    throw std::invalid_argument("FromException needs an exception");
}
template <class T = void>
Task<T> FromCanceled() {
    return FromException<T>(std::make_exception_ptr(OperationCanceledException()));
}

}  // namespace Engine::Tasks
