#pragma once
// Tests: runs the built zelk-bundle (ZELK_BUNDLE_BINARY) with a shell-quoted argument string and
// keeps its exit code and standard output (standard error is dropped unless asked for).
#include <cstdio>
#include <string>

#include "tests/support/ProcessRun.h"

namespace ZelkBundle {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline ToolRun RunTool(const std::string& args, const std::string& errFile = "") {
    const std::string to = errFile.empty() ? "/dev/null" : "'" + errFile + "'";
    Engine::Testing::ProcessOutput run = Engine::Testing::RunCapture(std::string(ZELK_BUNDLE_BINARY " ") + args + " 2>" + to);
    ToolRun r;
    r.code = run.code;
    r.out = std::move(run.out);
    if (!errFile.empty()) {
        if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, e)) > 0;) r.err.append(buf, n);
            std::fclose(e);
        }
    }
    return r;
}

}  // namespace ZelkBundle
