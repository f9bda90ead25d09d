#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Input.h"

namespace Engine {

// Touches as JSON Lines, one touch of one frame per line, in frame order:
//   {"frame":N,"id":I,"phase":"began|moved|stationary|ended|canceled","x":X,"y":Y}
// `frame` is Time.frameCount of the frame the touch is seen in (1 or more), x and y are screen
// pixels (origin bottom-left). A recording holds every touch of every frame, so replaying it through
// Input gives the same touches, phases and deltas frame by frame. Main thread only.
class InputScript {
public:
    struct Line {
        int64_t frame = 0;
        int id = 0;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // More than any touch screen tracks; every frame's work stays small with it.
    static constexpr size_t MaxFingersDown = 32;

    // Every line must be such an object (blank lines are skipped; each parsed as every JSON text
    // is, nesting limit included), with frames that never go back, at most one line per finger and
    // frame, phases that follow a touch's life (began first, then moved or stationary, then ended
    // or canceled) and at most MaxFingersDown fingers down at once. False with `error` naming the
    // first bad line ("line 3: ...") and `out` untouched.
    static bool Parse(std::string_view text, std::vector<Line>& out, std::string& error);
    // Reads and parses a file; a file that cannot be read is an error too.
    static bool Load(const std::string& path, std::vector<Line>& out, std::string& error);
    // One line of the form above (no newline); numbers in their shortest exact form.
    static std::string Format(const Line& line);
    static const char* PhaseName(TouchPhase phase);
};

// Replays lines through Input's injection. Call Inject(frame) once per frame before
// Input::BeginFrame of that frame.
class InputPlayer {
public:
    explicit InputPlayer(std::vector<InputScript::Line> lines = {}) : lines(std::move(lines)) {}
    void Inject(int64_t frame);
    bool Finished() const { return next >= lines.size(); }

private:
    std::vector<InputScript::Line> lines;
    size_t next = 0;
};

// Collects the touches of each frame (after Input::BeginFrame) and writes them at the end.
class InputRecorder {
public:
    // Checks that `path` can be written (it is created, empty). False with `error` otherwise.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return !path.empty(); }
    void Record(int64_t frame, const std::vector<Touch>& touches);
    // Replaces the file with everything recorded, atomically. False with `error`.
    bool Close(std::string& error);
    size_t LineCount() const { return lines; }

private:
    std::string path;
    std::string text;
    size_t lines = 0;
};

}  // namespace Engine
