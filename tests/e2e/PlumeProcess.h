#pragma once
// Runs the built `plume` as a child process, as a player or a check would.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PlumeE2e {

struct PlumeRun {
    int code = -1;                        // exit status, -1 when killed or not started
    std::string out;                      // standard output as written
    std::vector<nlohmann::json> events;   // the lines of `out` that are trace events
    int badLines = 0;                     // lines of `out` that are not
};

// `env` goes before the binary (VAR=value ...); standard error is dropped.
inline PlumeRun RunPlume(const std::string& args, const std::string& env = "") {
    const std::string cmd = env + " " PLUME_BINARY " " + args + " 2>/dev/null";
    PlumeRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("event"))
            ++r.badLines;
        else
            r.events.push_back(std::move(j));
    }
    return r;
}

// Width and height from a PNG's header; {0, 0} when the file is not a PNG.
inline std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), 24);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

}  // namespace PlumeE2e
