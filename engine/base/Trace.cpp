/*
 * Writes events as one JSON object per line to a file or stdout, and can also gather them in an
 * array in memory. The two outputs are independent: an event is built once and handed to whichever
 * is active. Frame and time are taken from the clock at the moment of the call.
 */
#include "engine/base/Trace.h"

#include <cstdio>

#include "engine/base/Time.h"

namespace Engine {
namespace {
FILE* out = nullptr;
bool toStdout = false;
bool capturing = false;
nlohmann::json captured = nlohmann::json::array();
}  // namespace

bool Trace::Open(const std::string& path) {
    // Ends a trace already open, so its file is not leaked.
    Close();
    if (path == "-") {
        out = stdout;
        toStdout = true;
        return true;
    }
    out = std::fopen(path.c_str(), "w");
    return out != nullptr;
}

void Trace::Close() {
    // stdout belongs to the process, so it is flushed below and not closed.
    if (out && out != stdout) std::fclose(out);
    if (out == stdout) std::fflush(stdout);
    out = nullptr;
    toStdout = false;
}

bool Trace::IsOpen() {
    return out != nullptr || capturing;
}
bool Trace::ToStdout() {
    return toStdout;
}

void Trace::Emit(std::string_view event, nlohmann::json fields) {
    if (!out && !capturing) return;
    // The ordered type keeps frame, time and event at the start of the line.
    nlohmann::ordered_json line;
    line["frame"] = Time::frameCount();
    line["time"] = Time::unscaledTime();
    line["event"] = event;
    if (fields.is_object()) {
        // A field named "frame", "time" or "event" replaces the standard value.
        for (auto& [k, v] : fields.items()) line[k] = v;
    }
    if (capturing) captured.push_back(nlohmann::json(line));
    if (out) {
        // The replace handler substitutes invalid UTF-8; the default one would throw, and log
        // messages can hold arbitrary bytes.
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

void Trace::Flush() {
    if (out) std::fflush(out);
}

void Trace::CaptureBegin() {
    capturing = true;
    captured = nlohmann::json::array();
}

nlohmann::json Trace::CaptureEnd() {
    capturing = false;
    // Hands over the array and leaves an empty one behind.
    return std::exchange(captured, nlohmann::json::array());
}

const nlohmann::json& Trace::Captured() {
    return captured;
}

}  // namespace Engine
