/*
 * Routes a failed command to the handlers registered for its error level and lets them decide how
 * it goes on. Analyze picks the event through For and hands over two continuations, one to go on
 * and one to interrupt. The events are static, so a registration applies to every command until it
 * is removed or ClearAll runs.
 */
#include "lib/network/NetworkErrorHandler.h"

#include <string>

#include "engine/base/CallbackGuard.h"

namespace Zelk::Network {

NetworkErrorHandler::HandlerEvent NetworkErrorHandler::WarningHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::CriticalHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::OthersHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::ClientUpdateHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::MaintenanceHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::BanHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::InquiryHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::BreakSharedKeyHandler;
NetworkErrorHandler::HandlerEvent NetworkErrorHandler::AccountNotFoundHandler;

// Returns the shared event itself, not a copy, so Analyze and ClearAll act on what was registered.
// Warning has no case of its own and arrives through default, as would a level not listed here.
NetworkErrorHandler::HandlerEvent& NetworkErrorHandler::For(ErrorLevel level) {
    switch (level) {
        case ErrorLevel::Critical:
            return CriticalHandler;
        case ErrorLevel::Others:
            return OthersHandler;
        case ErrorLevel::ClientUpdate:
            return ClientUpdateHandler;
        case ErrorLevel::Maintenance:
            return MaintenanceHandler;
        case ErrorLevel::Ban:
            return BanHandler;
        case ErrorLevel::Inquiry:
            return InquiryHandler;
        case ErrorLevel::BreakSharedKey:
            return BreakSharedKeyHandler;
        case ErrorLevel::AccountNotFound:
            return AccountNotFoundHandler;
        default:
            return WarningHandler;
    }
}

void NetworkErrorHandler::Analyze(CommandBase& command, const NetworkException& exception,
                                  ContinuationDelegate nextStepEvent, ContinuationDelegate interruptEvent) {
    HandlerEvent& handlers = For(exception.ErrorLevel());
    // With nobody to decide, the command goes on at once; otherwise it would wait for a
    // continuation that no one calls.
    if (handlers.Empty()) {
        nextStepEvent();
        return;
    }
    // A handler that throws has not decided: the command goes on to its own error callback rather
    // than keep the manager waiting for ever (a continuation already called makes this a no-op).
    const bool decided =
        Engine::RunGuarded([&] { handlers.Invoke(command, exception, nextStepEvent, interruptEvent); },
                           [] { return std::string("a network error handler"); });
    // A handler that returns normally may call its continuation later, so nothing is called for it
    // here.
    if (!decided) nextStepEvent();
}

void NetworkErrorHandler::ClearAll() {
    // A level given its own event in For must be added to this list too, or its handlers would
    // survive the clearing.
    for (ErrorLevel level : {ErrorLevel::Warning, ErrorLevel::Critical, ErrorLevel::Others,
                             ErrorLevel::ClientUpdate, ErrorLevel::Maintenance, ErrorLevel::Ban,
                             ErrorLevel::Inquiry, ErrorLevel::BreakSharedKey, ErrorLevel::AccountNotFound}) {
        For(level).Clear();
    }
}

}  // namespace Zelk::Network
