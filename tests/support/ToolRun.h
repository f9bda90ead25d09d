#pragma once
// Runs a built command-line tool from a test as a script would: standard output by lines,
// standard error whole, the exit status.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProcessRun.h"

namespace Engine::Testing {

struct ToolRun {
    int code = -1;  // exit status, -1 when killed or not started
    std::vector<std::string> out;
    std::string err;
};

// `command` is a shell command line (the binary and its arguments, environment first if any).
inline ToolRun RunTool(const std::string& command, const std::string& errFile) {
    ProcessOutput run = RunCapture(command, errFile);
    ToolRun r;
    r.code = run.code;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) r.out.push_back(line);
    r.err = std::move(run.err);
    return r;
}

}  // namespace Engine::Testing
