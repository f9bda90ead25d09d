/*
 * Links a suspended await to the scheduler and turns a stored cancellation or failure into an
 * exception on resume.
 */
#include "engine/tasks/WaitNode.h"

#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Scheduler.h"

namespace Engine::Tasks::Detail {

WaitNode::~WaitNode() {
    Scheduler::Unlink(*this);
}

void WaitNode::Suspend(std::coroutine_handle<> h, int64_t frames) {
    handle = h;
    // Clears any earlier outcome before the new wait begins.
    cancelled = false;
    failure = nullptr;
    Scheduler::Link(*this, frames);
}

void WaitNode::ThrowIfFailed() const {
    if (cancelled) throw OperationCanceledException(token);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Engine::Tasks::Detail
