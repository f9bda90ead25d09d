// `zelk-bundle fetch` of one 50 MB bundle into an empty cache, as a user runs it (a child process,
// wall time), against `curl -o F && sync F` of the same file from the same loopback server (the
// shell line, also a child). Counters: both times, their ratio, and the peak resident memory of
// each child (its maximum resident set, from wait4).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Hash128.h"
#include "engine/bundle/BundleFormat.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "tests/support/LoopbackServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The tree the shipped configuration asks for: AssetBundles/1/Linux/{CustomLinuxManifest, big.bundle}.
struct Tree {
    Engine::Testing::LoopbackServer server;
    std::string bundleUrl;
    size_t size = 0;
    fs::path dir = fs::temp_directory_path() / ("plume-fetch-bench-" + std::to_string(::getpid()));
    Tree() {
        std::mt19937_64 rng(5);
        std::string data(50u << 20, '\0');
        for (size_t i = 0; i + 8 <= data.size(); i += 8) {
            const uint64_t v = rng();
            std::memcpy(data.data() + i, &v, 8);
        }
        Engine::BundleWriter w("big", 1);  // incompressible: the level only costs set-up time
        std::string error;
        w.Add(Engine::AssetKind::Text, "big.bin", data, error);
        const std::string bytes = w.Finish();
        size = bytes.size();
        Zelk::AssetBundle::CustomAssetBundleManifest manifest;
        manifest.Add("big", {}, Engine::Hash128::Compute(bytes), int64_t(bytes.size()), false);
        std::string manifestBytes;
        manifest.ToBytes(manifestBytes, error);
        server.SetRecording(false);
        server.Serve("/AssetBundles/1/Linux/CustomLinuxManifest", manifestBytes);
        server.Serve("/AssetBundles/1/Linux/big.bundle", bytes);
        server.Start();
        bundleUrl = server.BaseUrl() + "/AssetBundles/1/Linux/big.bundle";
        fs::create_directories(dir);
    }
    ~Tree() { fs::remove_all(dir); }
};

struct Child {
    double seconds = -1;
    double peakMiB = 0;
};

// Runs argv with standard output and error on /dev/null; its wall time and peak resident set.
Child RunHere(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return c;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return c;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return c;
    c.seconds = std::chrono::duration<double>(end - start).count();
    c.peakMiB = double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    return c;
}

// A child's peak resident set counts the memory of the process that spawned it until its exec, so
// children are spawned by a helper forked before the bench makes its 50 MB bundle: what they report
// is their own (plus the helper's few MiB at most).
class Spawner {
public:
    Spawner() {
        if (::pipe(requests) != 0 || ::pipe(answers) != 0) return;
        helper = ::fork();
        if (helper == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            Serve();
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
    }
    ~Spawner() {
        if (helper <= 0) return;
        ::close(requests[1]);
        ::close(answers[0]);
        int status = 0;
        ::waitpid(helper, &status, 0);
    }
    Child Run(const std::vector<std::string>& args) {
        Child c;
        std::string request;
        for (const std::string& a : args) request += a + '\0';
        request += '\0';
        const uint64_t n = request.size();
        if (helper <= 0 || !WriteAll(requests[1], &n, sizeof n) ||
            !WriteAll(requests[1], request.data(), n) || !ReadAll(answers[0], &c, sizeof c))
            return {};
        return c;
    }

private:
    void Serve() {
        for (;;) {
            uint64_t n = 0;
            if (!ReadAll(requests[0], &n, sizeof n)) return;
            std::string request(n, '\0');
            if (!ReadAll(requests[0], request.data(), n)) return;
            std::vector<std::string> args;
            for (size_t at = 0; at < request.size() && request[at] != '\0';) {
                const size_t end = request.find('\0', at);
                args.push_back(request.substr(at, end - at));
                at = end + 1;
            }
            const Child c = RunHere(args);
            if (!WriteAll(answers[1], &c, sizeof c)) return;
        }
    }
    static bool WriteAll(int fd, const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w <= 0) return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    static bool ReadAll(int fd, void* data, size_t n) {
        char* p = static_cast<char*>(data);
        while (n > 0) {
            const ssize_t r = ::read(fd, p, n);
            if (r <= 0) return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int requests[2] = {-1, -1}, answers[2] = {-1, -1};
    pid_t helper = -1;
};
Spawner spawner;  // at start-up, while the process is small

void BM_FetchAgainstCurl(benchmark::State& state) {
    static Tree tree;
    const std::string cache = (tree.dir / "cache").string();
    const std::string file = (tree.dir / "curl.out").string();
    // ZELK_BUNDLE_BINARY in the environment measures another build of the tool (an older one, say).
    const char* other = std::getenv("ZELK_BUNDLE_BINARY");
    const std::vector<std::string> fetch = {other && *other ? other : ZELK_BUNDLE_BINARY,
                                            "fetch",
                                            "--server",
                                            tree.server.BaseUrl() + "/",
                                            "--cache-dir",
                                            cache,
                                            "--bundle",
                                            "big"};
    const std::vector<std::string> curl = {
        "/bin/sh", "-c", "curl -sS -o '" + file + "' '" + tree.bundleUrl + "' && sync '" + file + "'"};
    double fetchSeconds = 0, curlSeconds = 0, fetchPeak = 0, curlPeak = 0;
    int runs = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(cache, ec);
        fs::remove(file, ec);
        // Alternating, so that both sides see the same machine.
        const Child a = spawner.Run(fetch);
        const Child b = spawner.Run(curl);
        if (a.seconds < 0 || b.seconds < 0 || fs::file_size(file, ec) != tree.size) {
            state.SkipWithError(a.seconds < 0 ? "zelk-bundle fetch failed" : "curl failed");
            break;
        }
        fetchSeconds += a.seconds;
        curlSeconds += b.seconds;
        fetchPeak = std::max(fetchPeak, a.peakMiB);
        curlPeak = std::max(curlPeak, b.peakMiB);
        ++runs;
    }
    if (runs > 0) {
        state.counters["fetch_s"] = fetchSeconds / runs;
        state.counters["curl_s"] = curlSeconds / runs;
        state.counters["ratio"] = fetchSeconds / curlSeconds;
        state.counters["fetch_peak_MiB"] = fetchPeak;
        state.counters["curl_peak_MiB"] = curlPeak;
    }
}
BENCHMARK(BM_FetchAgainstCurl)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
