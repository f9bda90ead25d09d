#pragma once
#include <functional>

#include "engine/base/Event.h"
#include "lib/network/NetworkException.h"

namespace Zelk::Network {

class CommandBase;

using ContinuationDelegate = std::function<void()>;
// A handler decides what a failure leads to: it must in time call exactly one of the two
// continuations (nextStepEvent: the command's own error callback; interructEvent: every queued
// command is abandoned and the session logged out). Until then the manager waits on the command.
using ErrorHandlerDelegate =
    std::function<void(CommandBase& command, const NetworkException& exception,
                       ContinuationDelegate nextStepEvent, ContinuationDelegate interructEvent)>;

// The application's handlers, one event per error level. Main thread only.
class NetworkErrorHandler {
public:
    using HandlerEvent =
        Engine::Event<CommandBase&, const NetworkException&, ContinuationDelegate, ContinuationDelegate>;

    static HandlerEvent WarningHandler;
    static HandlerEvent CriticalHandler;
    static HandlerEvent OthersHandler;
    static HandlerEvent ClientUpdateHandler;
    static HandlerEvent MaintenanceHandler;
    static HandlerEvent BanHandler;
    static HandlerEvent InquiryHandler;
    static HandlerEvent BreakSharedKeyHandler;
    static HandlerEvent AccountNotFoundHandler;

    // The event for a level (None and levels without a member: WarningHandler).
    static HandlerEvent& For(ErrorLevel level);

    // Hands the failure to the handlers of its level, or, with none registered, calls
    // nextStepEvent at once. A handler that throws is logged and nextStepEvent follows.
    static void Analyze(CommandBase& command, const NetworkException& exception,
                        ContinuationDelegate nextStepEvent, ContinuationDelegate interruptEvent);

    // Removes every handler (tests, a fresh run).
    static void ClearAll();
};

}  // namespace Zelk::Network
