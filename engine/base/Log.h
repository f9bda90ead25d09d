#pragma once
#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

// The engine's log: every line to stderr; warnings and errors also to the trace as "log" events.
// Listeners (the debug log, tests) see every line. Main thread only.
class Log {
public:
    static void Write(LogLevel level, std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    template <typename... A>
    static void Infof(fmt::format_string<A...> f, A&&... a) {
        Info(fmt::format(f, std::forward<A>(a)...));
    }
    template <typename... A>
    static void Warningf(fmt::format_string<A...> f, A&&... a) {
        Warning(fmt::format(f, std::forward<A>(a)...));
    }
    template <typename... A>
    static void Errorf(fmt::format_string<A...> f, A&&... a) {
        Error(fmt::format(f, std::forward<A>(a)...));
    }

    using Listener = std::function<void(LogLevel, std::string_view)>;
    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    // Quiet info lines on stderr (tests, --trace -); warnings and errors still print.
    static void SetInfoToStderr(bool enabled);
    // Counts since start (or ResetCounts), for tests and the "no error line" checks.
    static int ErrorCount();
    static int WarningCount();
    static void ResetCounts();
};

}  // namespace Engine
