#pragma once
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {

namespace Detail {

template <class T>
using WhenAllValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
WhenAllValue<T> TakeResult(Task<T>& task) {
    if constexpr (std::is_void_v<T>) {
        task.Result();
        return {};
    } else {
        return std::move(task).Result();
    }
}

template <class T>
class AnyCompletedAwaiter : public WaitNode {
public:
    explicit AnyCompletedAwaiter(const std::vector<Task<T>>& tasks) : tasks(tasks) {}
    bool await_ready() const { return Winner() < tasks.size(); }
    void await_suspend(std::coroutine_handle<> h) { Suspend(h, 0); }
    std::size_t await_resume() const { return Winner(); }
    bool Poll() override { return Winner() < tasks.size(); }

private:
    std::size_t Winner() const {
        for (std::size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i].IsCompleted()) return i;
        return tasks.size();
    }
    const std::vector<Task<T>>& tasks;
};

}  // namespace Detail

// Completes when every task has finished, with their values in order (std::monostate for void).
// If some failed, the first failure in argument order is rethrown; the others stay unobserved and
// are reported when this task's frame is freed.
template <class... T>
Task<std::tuple<Detail::WhenAllValue<T>...>> WhenAll(Task<T>... tasks) {
    (co_await tasks.WhenCompleted(), ...);
    co_return std::tuple<Detail::WhenAllValue<T>...>{Detail::TakeResult(tasks)...};
}

template <class T>
requires(!std::is_void_v<T>) Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    for (auto& t : tasks) co_await t.WhenCompleted();
    std::vector<T> values;
    values.reserve(tasks.size());
    for (auto& t : tasks) values.push_back(std::move(t).Result());
    co_return values;
}

inline Task<void> WhenAll(std::vector<Task<void>> tasks) {
    for (auto& t : tasks) co_await t.WhenCompleted();
    for (auto& t : tasks) t.Result();
}

template <class T>
struct WhenAnyResult {
    std::size_t index = 0;
    T result;
};

// Completes with the first task to finish (the lowest index when several finish in one pump); the
// others are stopped. The winner's failure is rethrown. Empty list: std::invalid_argument.
template <class T>
requires(!std::is_void_v<T>) Task<WhenAnyResult<T>> WhenAny(std::vector<Task<T>> tasks) {
    if (tasks.empty()) throw std::invalid_argument("WhenAny of no tasks");
    std::size_t index = co_await Detail::AnyCompletedAwaiter<T>(tasks);
    Task<T> winner = std::move(tasks[index]);
    tasks.clear();
    co_return WhenAnyResult<T>{index, std::move(winner).Result()};
}

inline Task<std::size_t> WhenAny(std::vector<Task<void>> tasks) {
    if (tasks.empty()) throw std::invalid_argument("WhenAny of no tasks");
    std::size_t index = co_await Detail::AnyCompletedAwaiter<void>(tasks);
    Task<void> winner = std::move(tasks[index]);
    tasks.clear();
    winner.Result();
    co_return index;
}

}  // namespace Engine::Tasks
