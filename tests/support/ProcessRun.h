#pragma once
// Tests: runs a shell command line as a child process and keeps its exit status and standard
// output (what the command line does with standard error is its own).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Engine::Testing {

struct ProcessOutput {
    int code = -1;    // exit status; -1 when killed by a signal or not started
    std::string out;  // standard output as written
};

inline ProcessOutput RunCapture(const std::string& commandLine) {
    ProcessOutput r;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace Engine::Testing
