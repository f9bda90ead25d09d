#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace Engine::Rx {

// Where stream errors nobody handles end up: the engine log, as an error line.
class UnhandledError {
public:
    // Logs "Rx: <context>: <message>". Main thread only.
    static void Report(std::exception_ptr error, std::string_view context = "unhandled stream error");
    // The message of a std::exception, or a fixed text for anything else.
    static std::string Describe(std::exception_ptr error);
};

}  // namespace Engine::Rx
