#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace Engine::Tasks {

namespace Detail {
class WaitNode;
class PromiseBase;
}  // namespace Detail

// The main-thread pump of every task await. The frame loop calls Update() once per frame in the
// Update phase, after behaviours' Update. An await suspended in frame N (before or during its pump)
// resumes at frame N+1's pump at the earliest; Yield and completion sources resume at the next pump.
// When the clock is not stepped (Time::frameCount() unchanged), each Update() counts as a frame.
// Main thread only.
class Scheduler {
public:
    // Resumes every await that became ready. Awaits started during this call wait for a later one.
    static void Update();
    // Tests: drops every pending await without resuming it and frees fire-and-forget tasks.
    // Not to be called from inside a task.
    static void Reset();
    // Awaits currently suspended in the scheduler.
    static std::size_t PendingCount();

    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    // An empty handler restores the default, which logs "Unobserved task exception: <what>".
    static void SetUnobservedExceptionHandler(ExceptionHandler handler);
    // Sends a failure nobody observed to the handler. Cancellations are dropped.
    static void ReportUnobserved(std::exception_ptr exception);

private:
    friend class Detail::WaitNode;
    friend class Detail::PromiseBase;
    static void Link(Detail::WaitNode& node, long long frames);
    static void Unlink(Detail::WaitNode& node);
    static void LinkDetached(Detail::PromiseBase& promise);
    static void UnlinkDetached(Detail::PromiseBase& promise);
};

inline void SetUnobservedExceptionHandler(Scheduler::ExceptionHandler handler) {
    Scheduler::SetUnobservedExceptionHandler(std::move(handler));
}

// what() of a std::exception, else "unknown exception".
std::string DescribeException(const std::exception_ptr& exception);

}  // namespace Engine::Tasks
