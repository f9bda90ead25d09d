#include "engine/tasks/Task.h"

namespace Engine::Tasks::Detail {

PromiseBase::~PromiseBase() {
    if (detached) Scheduler::UnlinkDetached(*this);
    // Destroyed before finishing while another task awaits it: that task must not hang.
    if (!completed && waiter) std::exchange(waiter, nullptr)->OnAbandoned();
}

void PromiseBase::unhandled_exception() noexcept {
    exception = std::current_exception();
    canceled = OperationCanceledException::Is(exception);
}

TaskStatus PromiseBase::Status() const {
    if (!completed) return TaskStatus::Pending;
    if (!exception) return TaskStatus::Succeeded;
    return canceled ? TaskStatus::Canceled : TaskStatus::Faulted;
}

void PromiseBase::ReportIfUnobserved() noexcept {
    if (!exception || observed) return;
    observed = true;
    if (!canceled) Scheduler::ReportUnobserved(exception);
}

void PromiseBase::Detach() {
    if (detached) return;
    detached = true;
    Scheduler::LinkDetached(*this);
}

void PromiseBase::Rethrow() {
    if (!exception) return;
    observed = true;
    std::rethrow_exception(exception);
}

std::coroutine_handle<> PromiseBase::Finish() noexcept {
    completed = true;
    if (waiter) return std::exchange(waiter, nullptr)->ResumeHandle();
    if (detached) {
        ReportIfUnobserved();
        // Nobody holds the frame any more; it is suspended here, so destroying it is safe.
        self.destroy();
    }
    return std::noop_coroutine();
}

}  // namespace Engine::Tasks::Detail
