/*
 * Rethrows the captured exception, which must not be null, so that the catch clauses can sort it
 * by type.
 */
#include "engine/base/CallbackGuard.h"

#include "engine/base/Log.h"

namespace Engine {

void LogCallbackException(const std::string& who, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Errorf("{} threw: {}", who, e.what());
    } catch (...) {
        Log::Errorf("{} threw", who);
    }
}

}  // namespace Engine
