/*
 * Reads, writes, replays and records touches as JSON lines. Parse has ReadLine check each object
 * by itself, then checks what only shows across lines, such as frame order and each finger's life.
 * InputPlayer feeds parsed lines into Input's queue ahead of BeginFrame, and InputRecorder formats
 * the touches it is handed after BeginFrame, so its output can be played again.
 */
#include "engine/platform/InputScript.h"

#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/base/JsonParse.h"
#include "engine/platform/FileUtil.h"

namespace Engine {
namespace {

// Numbers parse straight to float, so a recorded position reads back as the very same float.
using Json =
    nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Used in both directions, by PhaseFromName and PhaseName, so that what is written can be read
// back. A new phase needs an entry here.
constexpr std::pair<TouchPhase, const char*> Phases[] = {
    {TouchPhase::Began, "began"}, {TouchPhase::Moved, "moved"},       {TouchPhase::Stationary, "stationary"},
    {TouchPhase::Ended, "ended"}, {TouchPhase::Canceled, "canceled"},
};

// The match is exact, including case; without one, `phase` keeps its value.
bool PhaseFromName(const std::string& name, TouchPhase& phase) {
    for (auto& [p, n] : Phases) {
        if (name == n) {
            phase = p;
            return true;
        }
    }
    return false;
}

// One line's object, checked field by field; `why` says what is wrong.
bool ReadLine(const Json& j, InputScript::Line& line, std::string& why) {
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    // Unknown fields are looked for first, so a misspelled name is reported as such and not as a
    // missing field.
    for (auto& [key, value] : j.items()) {
        if (key != "frame" && key != "id" && key != "phase" && key != "x" && key != "y") {
            why = fmt::format("unknown field '{}'", key);
            return false;
        }
    }
    // Must come before the lookups below: indexing a const JSON object with a key it lacks is
    // undefined.
    for (const char* key : {"frame", "id", "phase", "x", "y"}) {
        if (!j.contains(key)) {
            why = fmt::format("missing field '{}'", key);
            return false;
        }
    }
    const auto& frame = j["frame"];
    // A number written as 3.0 is a float to the parser and is refused. An unsigned value above the
    // int64 range turns negative in the conversion and fails the same test.
    if (!frame.is_number_integer() || frame.get<int64_t>() < 1) {
        why = "'frame' must be a whole number, 1 or more";
        return false;
    }
    const auto& id = j["id"];
    // Compared as 64-bit before it is narrowed to int below; otherwise 4294967297 would pass as
    // finger 1.
    if (!id.is_number_integer() || id.get<int64_t>() < 0 ||
        id.get<int64_t>() > std::numeric_limits<int>::max()) {
        why = "'id' must be a whole number, 0 or more";
        return false;
    }
    // Writes the phase straight into `line`, so after a failure the line may be partly filled and
    // must be discarded, as Parse does.
    if (!j["phase"].is_string() || !PhaseFromName(j["phase"].get<std::string>(), line.phase)) {
        why = "'phase' must be began, moved, stationary, ended or canceled";
        return false;
    }
    for (const char* key : {"x", "y"}) {
        const auto& v = j[key];
        // Whole numbers are accepted as well as fractions; a size of exactly 1e6 still passes.
        if (!v.is_number() || !std::isfinite(v.get<float>()) || std::fabs(v.get<float>()) > 1e6f) {
            why = fmt::format("'{}' must be a number of screen pixels", key);
            return false;
        }
    }
    line.frame = frame.get<int64_t>();
    line.id = id.get<int>();
    line.position = {j["x"].get<float>(), j["y"].get<float>()};
    return true;
}

}  // namespace

const char* InputScript::PhaseName(TouchPhase phase) {
    for (auto& [p, n] : Phases)
        if (p == phase) return n;
    // Reached only by a value that is not one of the enum's phases.
    return "began";
}

bool InputScript::Parse(std::string_view text, std::vector<Line>& out, std::string& error) {
    // Collected here and moved to `out` only at the end, so an error leaves the caller's lines as
    // they were.
    std::vector<Line> lines;
    // A finger's touch: down from its began line to its ended or canceled line.
    std::map<int, bool> down;
    size_t downCount = 0;
    std::map<int, int64_t> lastFrame;
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; a newline at the very end of the text adds no extra
        // line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted too, so the number in an error matches what a text editor shows.
        ++number;
        if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        auto fail = [&](const std::string& why) {
            error = fmt::format("line {}: {}", number, why);
            return false;
        };
        std::string parseError;
        Json j = ParseJson<Json>(raw, &parseError);
        if (j.is_discarded()) return fail(parseError);
        Line line;
        std::string why;
        if (!ReadLine(j, line, why)) return fail(why);
        // Equal frames are fine, as several fingers can have a line in the same frame.
        if (!lines.empty() && line.frame < lines.back().frame)
            return fail(fmt::format("frame {} comes after frame {}", line.frame, lines.back().frame));
        // Since frames never go back, the last frame of each finger is enough to find a duplicate.
        if (auto it = lastFrame.find(line.id); it != lastFrame.end() && it->second == line.frame)
            return fail(fmt::format("finger {} has two lines in frame {}", line.id, line.frame));
        // A finger not seen before is entered here as not down.
        const bool isDown = down[line.id];
        if (line.phase == TouchPhase::Began && isDown)
            return fail(fmt::format("finger {} begins again before it ended", line.id));
        if (line.phase != TouchPhase::Began && !isDown)
            return fail(fmt::format("finger {} is {} but has not begun", line.id, PhaseName(line.phase)));
        const bool staysDown = line.phase == TouchPhase::Began || line.phase == TouchPhase::Moved ||
                               line.phase == TouchPhase::Stationary;
        // The count goes up only when a finger changes from up to down, since the increment comes
        // after both tests. With a limit of 32 the 33rd finger fails, but one that ended on an
        // earlier line, even of the same frame, has made room.
        if (staysDown && !isDown && ++downCount > MaxFingersDown)
            return fail(fmt::format("more than {} fingers down at once", MaxFingersDown));
        if (!staysDown && isDown) --downCount;
        down[line.id] = staysDown;
        lastFrame[line.id] = line.frame;
        lines.push_back(line);
    }
    out = std::move(lines);
    return true;
}

bool InputScript::Load(const std::string& path, std::vector<Line>& out, std::string& error) {
    std::string text;
    std::error_code ec;
    if (!FileUtil::ReadFile(path, text, ec)) {
        error = fmt::format("cannot read '{}': {}", path, ec.message());
        return false;
    }
    if (!Parse(text, out, error)) {
        error = fmt::format("{} {}", path, error);
        return false;
    }
    return true;
}

std::string InputScript::Format(const Line& line) {
    // Doubled braces print as single ones, and floats are printed with just enough digits to read
    // back as the same value. Frame 3, finger 0, moved to (10.5, 20.25) gives
    // {"frame":3,"id":0,"phase":"moved","x":10.5,"y":20.25}.
    return fmt::format(R"({{"frame":{},"id":{},"phase":"{}","x":{},"y":{}}})", line.frame, line.id,
                       PhaseName(line.phase), line.position.x, line.position.y);
}

// The position only moves forward. With lines at frames 1, 2 and 5, Inject(2) drops the first,
// queues the second and stops before the third. If a dropped line was a finger's began, Input
// ignores that finger's later lines, as it has no touch for them.
void InputPlayer::Inject(int64_t frame) {
    // Lines of frames already past (a player started late) are dropped, not replayed out of time.
    while (next < lines.size() && lines[next].frame < frame) ++next;
    for (; next < lines.size() && lines[next].frame == frame; ++next) {
        const InputScript::Line& l = lines[next];
        switch (l.phase) {
            case TouchPhase::Began:
                Input::InjectPress(l.id, l.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // Stationary at the same place moves nothing: the touch stays stationary.
                Input::InjectMove(l.id, l.position);
                break;
            case TouchPhase::Ended:
                Input::InjectRelease(l.id, l.position);
                break;
            case TouchPhase::Canceled:
                Input::InjectCancel(l.id, l.position);
                break;
        }
    }
}

bool InputRecorder::Open(const std::string& where, std::string& error) {
    std::error_code ec;
    // Writing the empty file now reports a bad path before anything is recorded; it also wipes a
    // file already there.
    if (where.empty() || !FileUtil::WriteFileAtomic(where, "", ec)) {
        error = fmt::format("cannot write '{}'{}", where, ec ? ": " + ec.message() : "");
        return false;
    }
    // Set only on success, because a non-empty path is what marks the recorder as open. Text left
    // from an earlier recording is dropped.
    path = where;
    text.clear();
    lines = 0;
    return true;
}

void InputRecorder::Record(int64_t frame, const std::vector<Touch>& touches) {
    // Recording while closed does nothing, so the caller need not check. Otherwise the lines stay
    // in memory until Close.
    if (path.empty()) return;
    for (const Touch& t : touches) {
        text += InputScript::Format({frame, t.fingerId, t.phase, t.position});
        text += '\n';
        ++lines;
    }
}

bool InputRecorder::Close(std::string& error) {
    if (path.empty()) return true;
    std::error_code ec;
    const bool ok = FileUtil::WriteFileAtomic(path, text, ec);
    if (!ok) error = fmt::format("cannot write '{}': {}", path, ec.message());
    // Cleared even when the write failed, so the recorder is closed either way and a second Close
    // returns true without writing. The line count stays readable until the next Open.
    path.clear();
    return ok;
}

}  // namespace Engine
