/*
 * Tells cancellation from other failures by rethrowing the stored exception and catching it by
 * type; null gives false.
 */
#include "engine/tasks/OperationCanceledException.h"

namespace Engine::Tasks {

bool OperationCanceledException::Is(const std::exception_ptr& e) {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Engine::Tasks
