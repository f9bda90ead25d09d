#pragma once
// Runs a built command-line tool from a test as a script would: standard output by lines,
// standard error whole, the exit status.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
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
    ToolRun r;
    const ProcessOutput run = RunCapture(command + " 2>" + errFile);
    r.code = run.code;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) r.out.push_back(line);
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

}  // namespace Engine::Testing
