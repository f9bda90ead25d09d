/*
 * Sends one message to stderr, the counters, the trace and then the listeners, in that order. The
 * state is a set of plain globals without locks, shared by the static methods.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <map>

#include "engine/base/Trace.h"

namespace Engine {
namespace {
std::map<int, Log::Listener> listeners;
int nextId = 1;
bool infoToStderr = true;
int errors = 0;
int warnings = 0;
bool inListener = false;
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    if (level != LogLevel::Info || infoToStderr) {
        // A string_view need not end in NUL, so the precision bounds how much is read.
        std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
    }
    if (level == LogLevel::Error) ++errors;
    if (level == LogLevel::Warning) ++warnings;
    if (level != LogLevel::Info) {
        Trace::Emit("log", {{"level", tag}, {"message", std::string(message)}});
    }
    // A listener that logs must not recurse into itself.
    if (inListener) return;
    // Lines logged by a listener are still printed, counted and traced, but reach no listener.
    inListener = true;
    // Iterating over a copy lets a listener add or remove listeners without breaking this loop.
    auto copy = listeners;
    for (auto& [id, fn] : copy) fn(level, message);
    inListener = false;
}

int Log::AddListener(Listener listener) {
    listeners[nextId] = std::move(listener);
    return nextId++;
}
void Log::RemoveListener(int id) {
    listeners.erase(id);
}
void Log::SetInfoToStderr(bool enabled) {
    infoToStderr = enabled;
}
int Log::ErrorCount() {
    return errors;
}
int Log::WarningCount() {
    return warnings;
}
void Log::ResetCounts() {
    errors = warnings = 0;
}

}  // namespace Engine
