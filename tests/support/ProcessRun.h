#pragma once
// Tests: runs a shell command line as a child process and keeps its exit status and standard
// output (what the command line does with standard error is its own, unless a file is named for it).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Engine::Testing {

struct ProcessOutput {
    int code = -1;    // exit status; -1 when killed by a signal or not started
    std::string out;  // standard output as written
    std::string err;  // standard error, when RunCapture was given a file for it
};

// With `errFile`, standard error goes to that file and is read back into `err`.
inline ProcessOutput RunCapture(const std::string& commandLine, const std::string& errFile = "") {
    ProcessOutput r;
    const std::string line = errFile.empty() ? commandLine : commandLine + " 2>'" + errFile + "'";
    FILE* p = popen(line.c_str(), "r");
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

}  // namespace Engine::Testing
