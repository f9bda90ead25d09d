#pragma once
#include <cstdint>
#include <string>

namespace ZelkBundle {

// Progress on stderr: a bar redrawn in place when stderr is a terminal; otherwise one plain line
// per Step when `plainLines`, else nothing (the result lines on stdout say what was done).
// Main thread only.
class Progress {
public:
    Progress(std::string label, int64_t total, bool plainLines = false);
    ~Progress();
    // `done` of the total so far, and what is being done.
    void Step(int64_t done, const std::string& what);
    // Takes the bar off its line (on a terminal), so that a line of text can be written there; the
    // next Step draws it again.
    void Clear();
    // Ends the bar's line.
    void Finish();
    // Whether stderr is a terminal (a bar redrawn in place).
    bool IsTerminal() const { return terminal; }

private:
    std::string label;
    int64_t total;
    bool terminal;
    bool plain;
    bool finished = false;
    // What the bar on the terminal shows now (shown false: no bar on the line).
    bool shown = false;
    int64_t shownDone = 0;
    std::string shownWhat;
};

}  // namespace ZelkBundle
