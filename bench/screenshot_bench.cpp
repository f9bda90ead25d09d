// The cost of a headless picture: `plume --headless --autoplay --frames N` with and without
// `--screenshot`, as a player's script runs it (a child process, wall time). Counters: the two
// times and their ratio; `picture_s`, what a picture costs on its own (a 2-frame run with it less
// one without: the display, one frame's drawing, the PNG); and `ratio_beyond_picture`, the run
// with the picture less that cost over the run without (1 when only the last frame is drawn).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

double RunSeconds(const std::string& args) {
    const std::string cmd = std::string(PLUME_BINARY) + " " + args + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void BM_HeadlessRunWithAndWithoutScreenshot(benchmark::State& state) {
    char dir[] = "/tmp/plume-shot-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::string device = std::string(" --device ") + (state.range(1) ? "phone" : "desktop");
    const std::string shot = std::string(" --screenshot ") + dir + "/shot.png";
    const std::string data = std::string(" --data-dir ") + dir + "/data";
    const std::string clear = std::string("rm -rf ") + dir + "/data";
    auto run = [&](long long frames, bool picture) {
        if (std::system(clear.c_str()) != 0) return -1.0;
        return RunSeconds("--headless --autoplay --seed 1" + device + data + " --frames " +
                          std::to_string(frames) + (picture ? shot : ""));
    };
    double plain = 0, with = 0, picture = 0;
    int runs = 0;
    for (auto _ : state) {
        const double a = run(state.range(0), false), b = run(state.range(0), true);
        const double c = run(2, false), d = run(2, true);
        if (a < 0 || b < 0 || c < 0 || d < 0) {
            state.SkipWithError("plume failed");
            break;
        }
        plain += a;
        with += b;
        picture += d - c;
        ++runs;
    }
    if (runs > 0) {
        state.counters["without_s"] = plain / runs;
        state.counters["with_s"] = with / runs;
        state.counters["ratio"] = with / plain;
        state.counters["picture_s"] = picture / runs;
        state.counters["ratio_beyond_picture"] = (with - picture) / plain;
    }
    if (std::system((std::string("rm -rf ") + dir).c_str()) != 0)
        state.SkipWithError("temp folder left behind");
}
// Frames: 2,000 (a few attempts) and 11,115 (a long session); desktop and phone (a bigger picture).
BENCHMARK(BM_HeadlessRunWithAndWithoutScreenshot)
    ->ArgsProduct({{2000, 11115}, {0, 1}})
    ->ArgNames({"frames", "phone"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
