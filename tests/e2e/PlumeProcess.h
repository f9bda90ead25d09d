#pragma once
// Runs the built `plume` as a child process, as a player or a check would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProcessRun.h"

namespace PlumeE2e {

struct PlumeRun {
    int code = -1;                       // exit status, -1 when killed or not started
    std::string out;                     // standard output as written
    std::vector<nlohmann::json> events;  // the lines of `out` that are trace events
    int badLines = 0;                    // lines of `out` that are not
};

// `env` goes before the binary (VAR=value ...); standard error is dropped.
inline PlumeRun RunPlume(const std::string& args, const std::string& env = "") {
    const std::string cmd = env + " " PLUME_BINARY " " + args + " 2>/dev/null";
    PlumeRun r;
    Engine::Testing::ProcessOutput run = Engine::Testing::RunCapture(cmd);
    r.code = run.code;
    r.out = std::move(run.out);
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

// A `plume` running beside the test: standard output goes to a file (or /dev/null), standard error
// comes back line by line, so a test can wait for the run to reach a point without sleeping.
class PlumeChild {
public:
    explicit PlumeChild(const std::vector<std::string>& args, const std::string& stdoutPath = "/dev/null") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            FILE* out = std::fopen(stdoutPath.c_str(), "w");
            if (out) dup2(fileno(out), STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(PLUME_BINARY)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(PLUME_BINARY, argv.data());
            _exit(127);
        }
        close(fds[1]);
        err = fdopen(fds[0], "r");
    }
    ~PlumeChild() {
        if (pid > 0 && code == -2) {
            kill(pid, SIGKILL);
            Wait();
        }
        if (err) std::fclose(err);
    }
    PlumeChild(const PlumeChild&) = delete;
    PlumeChild& operator=(const PlumeChild&) = delete;

    // Reads standard error until a line holds `text`; false at its end. The lines read are kept.
    bool WaitForLine(const std::string& text) {
        if (!err) return false;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, err)) {
            stderrText += buf;
            if (std::string(buf).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Reads standard error to its end.
    void ReadAll() {
        while (WaitForLine("\x01")) {
        }
    }
    void Signal(int sig) const {
        if (pid > 0) kill(pid, sig);
    }
    // The exit status; -1 when a signal ended it.
    int Wait() {
        if (code != -2) return code;
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return code = -1;
        termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return pid; }
    int termSignal = 0;
    std::string stderrText;

private:
    pid_t pid = -1;
    int code = -2;
    FILE* err = nullptr;
};

// A PNG's pixels as 0xRRGGBB; empty (0x0) when the file cannot be read.
struct PngImage {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    // -1 outside the picture.
    long At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? static_cast<long>(rgb[y * width + x]) : -1;
    }
    static PngImage Load(const std::string& path) {
        PngImage image;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return image;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(loaded);
        if (!s) return image;
        image.width = s->w;
        image.height = s->h;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                image.rgb.push_back(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] &
                                    0xFFFFFF);
        SDL_FreeSurface(s);
        return image;
    }
};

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
