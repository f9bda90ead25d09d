#include "engine/tasks/Scheduler.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/WaitNode.h"

namespace Engine::Tasks {
namespace {

using Detail::PromiseBase;
using Detail::WaitNode;

// Waits form one list in link order (so by seq); forgotten task frames another, for Reset().
struct State {
    WaitNode* head = nullptr;
    WaitNode* tail = nullptr;
    WaitNode* cursor = nullptr;  // next node of the running pump; Unlink keeps it valid
    std::size_t count = 0;
    uint64_t nextSeq = 1;
    // Pumps so far. An await is stamped with the key of the frame it started in.
    int64_t frameKey = 0;
    // Time::frameCount() at the last pump; tells whether the current frame's pump already ran.
    int64_t lastPumpClock = 0;
    bool inPump = false;
    bool resetting = false;
    PromiseBase* detachedHead = nullptr;
    Scheduler::ExceptionHandler handler;
};

State& S() {
    static State s;
    return s;
}

int64_t CurrentFrameKey() {
    auto& s = S();
    if (s.inPump) return s.frameKey;
    // Outside the pump: once the clock has moved on, this frame's pump is still to come. A clock
    // that went back was restarted (Time::Reset) and counts from its first frame.
    const int64_t now = Time::frameCount();
    const bool pumpDue = now > s.lastPumpClock || (now < s.lastPumpClock && now > 0);
    return pumpDue ? s.frameKey + 1 : s.frameKey;
}

void DefaultHandler(std::exception_ptr exception) {
    Log::Error("Unobserved task exception: " + DescribeException(exception));
}

}  // namespace

std::string DescribeException(const std::exception_ptr& exception) {
    if (!exception) return "no exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void Scheduler::Link(WaitNode& node, long long frames) {
    auto& s = S();
    if (s.resetting) return;
    Unlink(node);
    node.seq = s.nextSeq++;
    node.readyKey = frames <= 0 ? 0 : CurrentFrameKey() + frames;
    node.prev = s.tail;
    node.next = nullptr;
    if (s.tail)
        s.tail->next = &node;
    else
        s.head = &node;
    s.tail = &node;
    node.linked = true;
    ++s.count;
}

void Scheduler::Unlink(WaitNode& node) {
    if (!node.linked) return;
    auto& s = S();
    if (s.cursor == &node) s.cursor = node.next;
    if (node.prev)
        node.prev->next = node.next;
    else
        s.head = node.next;
    if (node.next)
        node.next->prev = node.prev;
    else
        s.tail = node.prev;
    node.prev = node.next = nullptr;
    node.linked = false;
    --s.count;
}

void Scheduler::Update() {
    auto& s = S();
    if (s.inPump) {
        Log::Error("Tasks::Scheduler::Update called from inside a task; ignored");
        return;
    }
    s.inPump = true;
    ++s.frameKey;
    s.lastPumpClock = Time::frameCount();
    // Waits linked from here on (by tasks resumed below) belong to a later pump.
    const uint64_t firstLate = s.nextSeq;
    s.cursor = s.head;
    while (s.cursor && s.cursor->seq < firstLate) {
        WaitNode* node = s.cursor;
        s.cursor = node->next;
        bool ready;
        if (node->token.IsCancellationRequested()) {
            node->cancelled = true;
            ready = true;
        } else {
            ready = s.frameKey >= node->readyKey && node->Poll();
        }
        if (!ready) continue;
        Unlink(*node);
        try {
            node->handle.resume();
        } catch (...) {
            // Only a foreign coroutine type can let an exception out of resume().
            ReportUnobserved(std::current_exception());
        }
    }
    s.cursor = nullptr;
    s.inPump = false;
}

void Scheduler::Reset() {
    auto& s = S();
    s.resetting = true;
    while (s.head) Unlink(*s.head);
    // Destroying a frame unlinks it (its promise's destructor), so the loop ends.
    while (s.detachedHead) s.detachedHead->self.destroy();
    s.resetting = false;
    s.lastPumpClock = Time::frameCount();
}

std::size_t Scheduler::PendingCount() {
    return S().count;
}

void Scheduler::SetUnobservedExceptionHandler(ExceptionHandler handler) {
    S().handler = std::move(handler);
}

void Scheduler::ReportUnobserved(std::exception_ptr exception) {
    if (!exception || OperationCanceledException::Is(exception)) return;
    // Reached from destructors, so nothing may escape.
    try {
        auto handler = S().handler;
        if (handler)
            handler(exception);
        else
            DefaultHandler(exception);
    } catch (...) {
        Log::Error("Unobserved task exception handler threw: " + DescribeException(std::current_exception()));
    }
}

void Scheduler::LinkDetached(PromiseBase& promise) {
    auto& s = S();
    promise.detachedPrev = nullptr;
    promise.detachedNext = s.detachedHead;
    if (s.detachedHead) s.detachedHead->detachedPrev = &promise;
    s.detachedHead = &promise;
}

void Scheduler::UnlinkDetached(PromiseBase& promise) {
    auto& s = S();
    if (promise.detachedPrev)
        promise.detachedPrev->detachedNext = promise.detachedNext;
    else if (s.detachedHead == &promise)
        s.detachedHead = promise.detachedNext;
    if (promise.detachedNext) promise.detachedNext->detachedPrev = promise.detachedPrev;
    promise.detachedPrev = promise.detachedNext = nullptr;
    promise.detached = false;
}

}  // namespace Engine::Tasks
