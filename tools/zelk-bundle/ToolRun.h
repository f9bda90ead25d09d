#pragma once
// Tests: runs the built zelk-bundle (ZELK_BUNDLE_BINARY) with a shell-quoted argument string and
// keeps its exit code and standard output (standard error is dropped unless asked for).
#include <string>

#include "tests/support/ProcessRun.h"

namespace ZelkBundle {

using ToolRun = Engine::Testing::ProcessOutput;

inline ToolRun RunTool(const std::string& args, const std::string& errFile = "") {
    const std::string command = std::string(ZELK_BUNDLE_BINARY " ") + args;
    return Engine::Testing::RunCapture(errFile.empty() ? command + " 2>/dev/null" : command, errFile);
}

}  // namespace ZelkBundle
