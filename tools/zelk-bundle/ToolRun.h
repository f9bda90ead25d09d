#pragma once
// Tests: runs the built zelk-bundle (ZELK_BUNDLE_BINARY) with a shell-quoted argument string and
// keeps its exit code and standard output (standard error is dropped).
#include <string>

#include "tests/support/ProcessRun.h"

namespace ZelkBundle {

using ToolRun = Engine::Testing::ProcessOutput;

inline ToolRun RunTool(const std::string& args) {
    return Engine::Testing::RunCapture(std::string(ZELK_BUNDLE_BINARY " ") + args + " 2>/dev/null");
}

}  // namespace ZelkBundle
