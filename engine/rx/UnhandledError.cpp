/*
 * Turns a captured exception into text and writes it to the engine log as an error line.
 */
#include "engine/rx/UnhandledError.h"

#include "engine/base/Log.h"

namespace Engine::Rx {

void UnhandledError::Report(std::exception_ptr error, std::string_view context) {
    Log::Errorf("Rx: {}: {}", context, Describe(error));
}

std::string UnhandledError::Describe(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so null gets its own text.
    if (!error) return "(no exception)";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "non-standard exception";
    }
}

}  // namespace Engine::Rx
