#pragma once
#include <exception>
#include <stdexcept>

#include "engine/tasks/CancellationToken.h"

namespace Engine::Tasks {

// Thrown at an await whose token was cancelled, or whose awaited work was abandoned.
// Never reported as an unobserved task error.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
    explicit OperationCanceledException(CancellationToken token)
        : std::runtime_error("The operation was canceled."), token(std::move(token)) {}
    explicit OperationCanceledException(const char* message) : std::runtime_error(message) {}

    const CancellationToken& Token() const { return token; }

    // True when e holds an OperationCanceledException.
    static bool Is(const std::exception_ptr& e);

private:
    CancellationToken token;
};

}  // namespace Engine::Tasks
