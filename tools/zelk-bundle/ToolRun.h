#pragma once
// Tests: runs the built zelk-bundle (ZELK_BUNDLE_BINARY) with a shell-quoted argument string and
// keeps its exit code and standard output (standard error is dropped).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ZelkBundle {

struct ToolRun {
    int code = -1;
    std::string out;
};

inline ToolRun RunTool(const std::string& args) {
    ToolRun r;
    FILE* p = popen((std::string(ZELK_BUNDLE_BINARY " ") + args + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace ZelkBundle
