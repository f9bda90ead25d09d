#include "engine/rx/MainThreadDispatcher.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/rx/UnhandledError.h"

namespace Engine::Rx {
namespace {

std::mutex queueMutex;
std::vector<std::function<void()>> queue;

}  // namespace

void MainThreadDispatcher::Post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(queueMutex);
    queue.push_back(std::move(work));
}

void MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex);
        batch.swap(queue);
    }
    // Work runs outside the lock so that it may post again.
    for (auto& work : batch) {
        try {
            work();
        } catch (...) {
            UnhandledError::Report(std::current_exception(), "main-thread work failed");
        }
    }
}

size_t MainThreadDispatcher::PendingCount() {
    std::lock_guard lock(queueMutex);
    return queue.size();
}

void MainThreadDispatcher::Reset() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(queueMutex);
        dropped.swap(queue);
    }
}

}  // namespace Engine::Rx
