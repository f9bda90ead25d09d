#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine {

// JSON Lines event trace (--trace). Each line: {"frame":N,"time":T,"event":name,...fields}.
// Disabled until Open() is called; Emit is then a cheap no-op. Main thread only.
class Trace {
public:
    // path "-" writes to stdout. Returns false (and stays closed) if the file cannot be opened.
    static bool Open(const std::string& path);
    static void Close();
    static bool IsOpen();
    // True when the trace goes to stdout, so that nothing else may write there.
    static bool ToStdout();
    static void Emit(std::string_view event, nlohmann::json fields = nlohmann::json::object());
    static void Flush();

    // Tests: collect events in memory instead of (or as well as) a file.
    static void CaptureBegin();
    static nlohmann::json CaptureEnd();  // array of event objects captured since CaptureBegin
    static const nlohmann::json& Captured();
};

}  // namespace Engine
