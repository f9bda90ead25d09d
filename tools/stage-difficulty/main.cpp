// stage-difficulty [--pairs N] [--seed S] [--stages LIST] [--jobs J] [--json] [--no-cross] [--check]
// Measures how hard each authored stage is: the share of a fixed, seeded set of plausible stroke
// pairs that clears it, and whether any other stage's stored right strokes clear it. Attempts run
// in a headless engine inside worker processes of this program, one engine per worker.
#include <fmt/format.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/AssetDatabase.h"
#include "engine/platform/InstallLayout.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "tools/stage-difficulty/AttemptRunner.h"
#include "tools/stage-difficulty/Spearman.h"
#include "tools/stage-difficulty/StrokeSampler.h"

namespace {
using Plume::StageData;
using Plume::Tools::AttemptRunner;
namespace fs = std::filesystem;

// Where a finger can reach: the play area on screen.
constexpr float ReachX = 9.5f, ReachBottom = -5.3f, ReachTop = 5.3f;
// Distance from a stage's start point to each hinge. With the start at (0, 0) the left hinge is at
// (-0.5, -0.45) and the right one at (0.5, -0.45).
constexpr float HingeX = 0.5f, HingeY = 0.45f;

// One attempt. Its position in the job list is its identity: workers report results by that index
// and the tally looks the job up again by it, so the list must not change once the workers are
// forked.
struct Job {
    int stage;
    bool cross;  // the stored strokes of stage `other` rather than sampled pair `pair`
    int pair;
    int other;
};

// What the parent reads once for each stage. The workers inherit the filled map through fork and
// read no stage data through it themselves.
struct StageInfo {
    Engine::Vector2 start;
    std::vector<StageData::Stroke> solution;
};

// Turns a sampled stroke, whose points are relative to a hinge, into stage coordinates. For a
// start of (0, 0), the right stroke's point (1, -0.2) lands at (1.5, -0.65). Each point is clamped
// by itself, so a stroke that leaves the reachable area keeps its number of points and is
// flattened along the edge: an x of 9.7 becomes 9.5.
StageData::Stroke Place(const Plume::Tools::SampledStroke& s, bool right, Engine::Vector2 start) {
    StageData::Stroke out;
    out.isRight = right;
    const Engine::Vector2 hinge{start.x + (right ? HingeX : -HingeX), start.y - HingeY};
    for (const auto& p : s.points)
        out.points.push_back(
            {std::clamp(hinge.x + p.x, -ReachX, ReachX), std::clamp(hinge.y + p.y, ReachBottom, ReachTop)});
    return out;
}

// Parses "1-10,12,20-22" into stage numbers within 1..count.
bool ParseStages(const std::string& text, int count, std::vector<int>& out, std::string& error) {
    // The set sorts the numbers and drops repeats, so "5,1-3,2" gives 1, 2, 3, 5 and no stage is
    // measured twice.
    std::set<int> chosen;
    size_t at = 0;
    // The comparison includes the end of the text, so a trailing comma yields one more, empty
    // part. "1," is therefore refused instead of being read as "1".
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int a = 0, b = 0;
        // Catches whatever follows the number. "3-5x" converts three fields in the first pattern
        // and "3-" converts two in the second, so neither gives the expected count and both are
        // refused.
        char extra = 0;
        if (std::sscanf(part.c_str(), "%d-%d%c", &a, &b, &extra) == 2) {
        } else if (std::sscanf(part.c_str(), "%d%c", &a, &extra) == 1) {
            b = a;
        } else {
            error = "'" + part + "' is not a stage number or range";
            return false;
        }
        // Together the three tests keep both ends within 1..count, which also bounds the loop
        // below. A reversed range such as "5-3" is an error, not an empty choice.
        if (a < 1 || b > count || a > b) {
            error = fmt::format("stages {}-{} are not within 1-{}", a, b, count);
            return false;
        }
        for (int i = a; i <= b; ++i) chosen.insert(i);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    out.assign(chosen.begin(), chosen.end());
    return true;
}

// Counts the cores in this process's affinity mask, not those of the machine, so a run confined to
// a few cores does not start too many workers. If the mask cannot be read, the answer is 1.
int CoresAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// A worker: plays every job whose index is `w` modulo `workers`, one line "INDEX OUTCOME" each.
[[noreturn]] void Work(int w, int workers, int fd, const std::vector<Job>& jobs,
                       const std::map<int, StageInfo>& stages,
                       const std::vector<Plume::Tools::SampledPair>& pairs, const std::string& assets,
                       const std::string& scratch) {
    // Both drivers are set before the runner exists, so that SDL finds them whenever it starts.
    // They replace values from the user's environment, and only in this child process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AttemptRunner runner(assets, scratch);
    // Striding shares out the jobs without any talk between processes: with 3 workers, worker 1
    // takes jobs 1, 4, 7 and so on. It also spreads each stage's attempts over the workers.
    for (size_t i = static_cast<size_t>(w); i < jobs.size(); i += static_cast<size_t>(workers)) {
        const Job& job = jobs[i];
        std::vector<StageData::Stroke> strokes;
        if (job.cross) {
            // A cross attempt plays the other stage's strokes just as they are stored, without
            // moving them to this stage's start.
            strokes = stages.at(job.other).solution;
        } else {
            const Engine::Vector2 start = stages.at(job.stage).start;
            strokes.push_back(Place(pairs[static_cast<size_t>(job.pair)].left, false, start));
            strokes.push_back(Place(pairs[static_cast<size_t>(job.pair)].right, true, start));
        }
        const auto outcome = runner.Play(job.stage, &strokes);
        // The index travels with the outcome because the parent receives the workers' lines
        // interleaved. The outcome goes as its integer value, which the tally casts back to the
        // enum.
        const std::string line = fmt::format("{} {}\n", i, static_cast<int>(outcome));
        // A failed or short write ends the worker with status 1, which the parent sees in waitpid.
        // _exit is used here and below so that the child runs none of the exit handlers and
        // flushes none of the stdio buffers it inherited from the parent.
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    }
    close(fd);
    _exit(0);
}

}  // namespace

// Reads the stages, builds the whole job list, forks the workers, collects their lines and
// reports. The exit status is 2 for a bad command line, 1 when the measurement or --check fails,
// and 0 otherwise.
int main(int argc, char** argv) {
    CLI::App app{
        "Measures each authored stage's difficulty: the share of a fixed, seeded set of plausible stroke "
        "pairs that clears it (difficulty = 1 - share), and which other stages' stored right strokes "
        "clear it. Progress on stderr; a table (or JSON) on stdout.",
        "stage-difficulty"};
    int pairCount = Plume::Tools::SamplerPairs;
    uint64_t seed = Plume::Tools::SamplerSeed;
    std::string stageList;
    int jobs = 0;
    bool json = false, noCross = false, check = false;
    std::string assets = Engine::InstallLayout::AssetsFolder("plume");
    app.add_option("--pairs", pairCount, "stroke pairs tried on each stage")->check(CLI::Range(1, 100000));
    app.add_option("--seed", seed, "seed of the stroke pairs");
    app.add_option("--stages", stageList, "stages to measure, as 1-10,12 (default: all)");
    app.add_option("--jobs", jobs, "worker processes (default: one per core this process may use)")
        ->check(CLI::Range(1, 256));
    app.add_flag("--json", json, "one JSON document on stdout");
    app.add_flag("--no-cross", noCross, "skip playing every other stage's right strokes");
    app.add_flag("--check", check,
                 "exit 1 unless difficulty rises with the stage number (Spearman's rho >= 0.6 over the "
                 "stages measured) and no stage is cleared by another's right strokes");
    app.add_option("--assets", assets, "assets folder (default: the installed game's)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help through this exception, with code 0. Every other parse error
        // is folded into 2, the status a bad --stages list gives as well.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    // The asset root and the key provider are process-wide settings. They are made before the
    // first AttemptRunner and before the forks, so the probe and every worker run with the same
    // ones.
    Engine::AssetDatabase::SetRoot(assets);
    Zelk::SaveKey::SetProvider([] {
        auto* config = Zelk::BasicConfig::Instance();
        return config ? config->EncryptHashKey() : std::string();
    });
    // Prefers the memory-backed /dev/shm for scratch files. The process id keeps runs at the same
    // time apart, and below this folder the probe and each worker get a subfolder of their own.
    fs::path scratchRoot = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    scratchRoot /= fmt::format("stage-difficulty-{}", getpid());
    AttemptRunner probe(assets, (scratchRoot / "probe").string());
    const int count = probe.StageCount();
    if (count < 1) {
        std::fprintf(stderr, "stage-difficulty: no stage count in '%s'\n", assets.c_str());
        fs::remove_all(scratchRoot);
        return 1;
    }
    std::vector<int> chosen;
    if (std::string error;
        !ParseStages(stageList.empty() ? fmt::format("1-{}", count) : stageList, count, chosen, error)) {
        std::fprintf(stderr, "stage-difficulty: --stages: %s\nRun with --help for more information.\n",
                     error.c_str());
        fs::remove_all(scratchRoot);
        return 2;
    }
    // Every stage's stored strokes are needed for the cross check, not only the chosen ones'.
    std::map<int, StageInfo> stages;
    for (int id = 1; id <= count; ++id) {
        StageInfo info;
        if (!probe.ReadStage(id, info.solution, info.start)) {
            std::fprintf(stderr, "stage-difficulty: the data of stage %d cannot be read\n", id);
            fs::remove_all(scratchRoot);
            return 1;
        }
        stages[id] = std::move(info);
    }
    // Sampled once, before the forks, so every stage meets the same pairs and the shares can be
    // compared between stages.
    const auto pairs = Plume::Tools::SampleStrokePairs(pairCount, seed);

    // With 10 pairs and 3 stages chosen out of 20, the list holds 3 * (10 + 19) = 87 jobs, or 30
    // with --no-cross.
    std::vector<Job> work;
    for (int id : chosen) {
        for (int p = 0; p < pairCount; ++p) work.push_back({id, false, p, 0});
        if (!noCross)
            for (int other = 1; other <= count; ++other)
                if (other != id) work.push_back({id, true, 0, other});
    }
    // There is at least one pair and one chosen stage, so the list is never empty and at least one
    // worker starts. The upper limit avoids workers with nothing to play.
    const int workers = std::min<int>(jobs > 0 ? jobs : CoresAllowed(), static_cast<int>(work.size()));
    std::fprintf(stderr, "stage-difficulty: %zu attempts on %zu stages in %d workers\n", work.size(),
                 chosen.size(), workers);
    // Output still buffered at the fork would be copied into each child, so the buffers are
    // emptied first.
    std::fflush(nullptr);

    std::vector<pid_t> children;
    std::vector<pollfd> fds;
    for (int w = 0; w < workers; ++w) {
        int p[2];
        if (pipe(p) != 0) {
            std::perror("stage-difficulty: pipe");
            return 1;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("stage-difficulty: fork");
            return 1;
        }
        if (pid == 0) {
            close(p[0]);
            // The child also inherits the read ends of the workers started before it. They belong
            // to the parent alone.
            for (auto& f : fds) close(f.fd);
            Work(w, workers, p[1], work, stages, pairs, assets, (scratchRoot / std::to_string(w)).string());
        }
        // The parent must drop its copy of the write end, or read would never report end of file
        // and the collecting loop would not finish. Doing so before the next fork keeps later
        // children from holding it too.
        close(p[1]);
        children.push_back(pid);
        fds.push_back({p[0], POLLIN, 0});
    }

    std::vector<int> outcome(work.size(), -1);
    size_t done = 0, lastShown = 0;
    // Text of each worker not yet ended by a newline. A read may stop inside a line: after "12
    // 1\n13" job 12 is recorded and "13" waits here for the rest.
    std::vector<std::string> partial(fds.size());
    size_t open = fds.size();
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            // A hang-up may arrive with data still in the pipe, so it leads to a read like any
            // other event. Only a read of 0 or an error closes the slot.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[k].fd);
                // poll skips negative descriptors. The slot stays in place, so that k keeps
                // matching partial[k].
                fds[k].fd = -1;
                --open;
                continue;
            }
            partial[k].append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = partial[k].find('\n')) != std::string::npos) {
                size_t index = 0;
                int value = -1;
                if (std::sscanf(partial[k].substr(0, nl).c_str(), "%zu %d", &index, &value) == 2 &&
                    index < outcome.size()) {
                    outcome[index] = value;
                    ++done;
                }
                partial[k].erase(0, nl + 1);
            }
        }
        // Reports about every twentieth of the work: with 87 jobs, after at least 87 / 20 = 4 new
        // results.
        if (done - lastShown >= std::max<size_t>(1, work.size() / 20) || done == work.size()) {
            std::fprintf(stderr, "stage-difficulty: %zu/%zu attempts\n", done, work.size());
            lastShown = done;
        }
    }
    bool workersFailed = false;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        workersFailed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    // Removed only after every child has been waited for, since the workers use folders below it.
    fs::remove_all(scratchRoot);
    // The second test catches results that are absent although every worker ended with status 0.
    if (workersFailed || done != work.size()) {
        std::fprintf(stderr, "stage-difficulty: a worker failed (%zu of %zu attempts played)\n", done,
                     work.size());
        return 1;
    }

    // Tally per stage.
    struct Tally {
        int tried = 0, cleared = 0, undecided = 0, notBuilt = 0;
        std::vector<int> clearingPairs, clearedBy;
    };
    std::map<int, Tally> tally;
    for (size_t i = 0; i < work.size(); ++i) {
        const Job& job = work[i];
        Tally& t = tally[job.stage];
        const auto o = static_cast<AttemptRunner::Outcome>(outcome[i]);
        if (o == AttemptRunner::Outcome::NotBuilt) ++t.notBuilt;
        if (job.cross) {
            if (o == AttemptRunner::Outcome::Cleared) t.clearedBy.push_back(job.other);
            continue;
        }
        ++t.tried;
        if (o == AttemptRunner::Outcome::Cleared) {
            ++t.cleared;
            t.clearingPairs.push_back(job.pair);
        }
        if (o == AttemptRunner::Outcome::Undecided) ++t.undecided;
    }
    std::vector<double> numbers, difficulty;
    int crossClears = 0, notBuilt = 0;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int id : chosen) {
        const Tally& t = tally[id];
        const double share = t.tried ? static_cast<double>(t.cleared) / t.tried : 0;
        numbers.push_back(id);
        difficulty.push_back(1 - share);
        // Adds clears, not stages: a stage that two other stages' strokes clear adds 2.
        crossClears += static_cast<int>(t.clearedBy.size());
        notBuilt += t.notBuilt;
        // These rows feed both the JSON document and the printed table, so a key renamed here must
        // be renamed in the table's look-ups too.
        rows.push_back({{"stage", id},
                        {"tried", t.tried},
                        {"cleared", t.cleared},
                        {"share", share},
                        {"difficulty", 1 - share},
                        {"undecided", t.undecided},
                        {"notBuilt", t.notBuilt},
                        {"clearedBy", t.clearedBy},
                        {"clearingPairs", t.clearingPairs}});
    }
    const double rho = Plume::Tools::Spearman(numbers, difficulty);
    if (json) {
        nlohmann::ordered_json doc{{"pairs", pairCount},         {"seed", seed},
                                   {"cross", !noCross},          {"spearman", rho},
                                   {"crossClears", crossClears}, {"stages", rows}};
        std::printf("%s\n", doc.dump().c_str());
    } else {
        std::printf("stage  cleared  share  difficulty  cleared by\n");
        for (const auto& r : rows) {
            std::string by;
            for (int b : r["clearedBy"]) by += (by.empty() ? "" : ",") + std::to_string(b);
            // In the last column "-" means that no other stage's strokes cleared this one, while a
            // blank means that --no-cross skipped the question.
            std::printf("%5d  %3d/%-3d  %.3f  %.3f       %s\n", r["stage"].get<int>(),
                        r["cleared"].get<int>(), r["tried"].get<int>(), r["share"].get<double>(),
                        r["difficulty"].get<double>(), by.empty() ? (noCross ? "" : "-") : by.c_str());
        }
        std::printf("spearman rho (difficulty against stage number): %.3f over %zu stages\n", rho,
                    chosen.size());
        if (!noCross) std::printf("stages cleared by another stage's right strokes: %d\n", crossClears);
    }
    // The results are printed first, but the run still fails: an attempt that was not built counts
    // as tried and not cleared, which would make its stage look harder than it is.
    if (notBuilt > 0) {
        std::fprintf(stderr, "stage-difficulty: %d attempts could not build their stage\n", notBuilt);
        return 1;
    }
    // With --no-cross the number of cross clears stays 0, so the correlation alone decides.
    if (check && (rho < 0.6 || crossClears > 0)) {
        std::fprintf(stderr, "stage-difficulty: check failed (rho %.3f, %d cross clears)\n", rho,
                     crossClears);
        return 1;
    }
    return 0;
}
