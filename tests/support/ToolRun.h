#pragma once
// Runs a built command-line tool from a test as a script would: standard output by lines,
// standard error whole, the exit status.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Engine::Testing {

struct ToolRun {
    int code = -1;  // exit status, -1 when killed or not started
    std::vector<std::string> out;
    std::string err;
};

// `command` is a shell command line (the binary and its arguments, environment first if any).
inline ToolRun RunTool(const std::string& command, const std::string& errFile) {
    ToolRun r;
    FILE* p = popen((command + " 2>" + errFile).c_str(), "r");
    if (!p) return r;
    std::string out;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) r.out.push_back(line);
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

}  // namespace Engine::Testing
