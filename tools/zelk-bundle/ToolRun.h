#pragma once
// Tests: runs the built zelk-bundle (ZELK_BUNDLE_BINARY) with a shell-quoted argument string and
// keeps its exit code and standard output (standard error is dropped unless asked for).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ZelkBundle {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline ToolRun RunTool(const std::string& args, const std::string& errFile = "") {
    ToolRun r;
    const std::string to = errFile.empty() ? "/dev/null" : "'" + errFile + "'";
    FILE* p = popen((std::string(ZELK_BUNDLE_BINARY " ") + args + " 2>" + to).c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!errFile.empty()) {
        if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
            while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
            std::fclose(e);
        }
    }
    return r;
}

}  // namespace ZelkBundle
