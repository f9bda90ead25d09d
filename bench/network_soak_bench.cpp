// Soak: 10,000 commands (PLUME_NET_SOAK_COMMANDS to change) through the manager against the
// in-process development server, whose answers carry a random mix of faults (drop, delay, flaky,
// bad hash, not gzip; a fixed seed). Checks that every command ends exactly once and that no
// command is reported as succeeded unless its last answer was a sound one; reports the outcomes,
// the sends and the resident memory. Frames are stepped as the network answers (no fixed sleep).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "bench/ResidentMemory.h"
#include "engine/base/Log.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/web/WebRequest.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/SessionCommands.h"
#include "tests/support/EngineHarness.h"
#include "tools/zelk-devserver/DevServer.h"

namespace {
using namespace Zelk::Network;
using Dev::DevFault;

// Echo commands are kept in flight against a server that picks a fault for each request by its
// number. Callbacks record how each command ended, while the fault chooser records what was done
// to each answer. Once all have finished, the server's request list is walked in order to join the
// two records through the id inside each request. The totals then become counters, and a broken
// rule marks the run as an error. The server and the manager's configuration share this key.
const std::string Key = "SoakKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV";

using Bench::ResidentMiB;

// An echo command carrying its number, so that the server's record of each request names it.
struct SoakUser : CommandBase::UserBase {
    int64_t id = 0;
    void Serialize(Engine::Archive& ar) override { ar.Field("id", id); }
};
struct EchoData : CommandBase::ResponseDataBase {};
class Echo : public CommandOf<RequestBodyOf<PlainApiData, SoakUser>, ResponseBodyOf<EchoData>> {
public:
    explicit Echo(int64_t id) : CommandOf("echo") { Body().user.id = id; }
};

void BM_NetworkSoak(benchmark::State& state) {
    Engine::Log::SetInfoToStderr(false);
    int64_t commands = state.range(0);
    // Text that is not a number gives 0 from atoll, so it is ignored like zero or a negative
    // count, and the registered argument stands.
    if (const char* n = std::getenv("PLUME_NET_SOAK_COMMANDS"); n && std::atoll(n) > 0)
        commands = std::atoll(n);
    const auto dir =
        std::filesystem::temp_directory_path() / ("plume-net-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Engine::PersistentSettings::Reset((dir / "settings.json").string());
    Zelk::SaveKey::SetProvider([] { return std::string("NetworkSoakSaveKey-0123456789"); });
    Zelk::BasicConfig::SetDebugModeOverride(false);

    for (auto _ : state) {
        Engine::Testing::EngineHarness harness(Engine::Testing::EngineHarness::ShippedAssets());
        Dev::DevServerOptions o;
        o.initialSharedKey = Key;
        Dev::DevServer server(o);
        // 60% sound, then drop, delay, try again (10001), bad hash, not gzip: 8% each.
        std::mt19937 rng(20240613);
        // Guards the generator and the map, which every call of the chooser changes.
        std::mutex faultsLock;
        std::map<int64_t, DevFault::Kind> faultOf;
        server.SetFaultChooser([&](int64_t n) {
            static const DevFault::Kind kinds[] = {DevFault::Kind::Drop, DevFault::Kind::Delay,
                                                   DevFault::Kind::Result, DevFault::Kind::BadHash,
                                                   DevFault::Kind::NotGzip};
            std::lock_guard<std::mutex> lock(faultsLock);
            DevFault f;
            const int roll = static_cast<int>(rng() % 100);
            // Rolls 0 to 59 keep the default kind. The other 40 fall into five groups of 8: 60 to
            // 67 give index 0, 83 gives 23 / 8 = 2 (Result), and 99 gives 39 / 8 = 4, the last
            // entry.
            if (roll >= 60) f.kind = kinds[(roll - 60) / 8];
            f.seconds = 0.002;
            f.result = 10001;
            // Stored under the request's number, which the check after the run counts again from
            // 1.
            faultOf[n] = f.kind;
            return f;
        });
        if (!server.Start()) {
            state.SkipWithError("the server did not start");
            return;
        }
        nlohmann::json fields = {
            {"timeoutSeconds", 2},
            {"retryCount", 2},
            {"settingList",
             {{{"hostName", "127.0.0.1:" + std::to_string(server.Port())}, {"initialSharedKey", Key}}}}};
        NetworkManager::SetConfig(NetworkConfig::FromJson(fields.dump()));
        NetworkManager::OnInitializeLoad();

        // A counter instead of a flag, so that a command ending twice shows as 2 and one that
        // never ends as 0.
        std::vector<int> ends(static_cast<size_t>(commands), 0);
        std::vector<char> succeeded(static_cast<size_t>(commands), 0);
        int64_t finished = 0;
        const double start = Engine::Web::WebRequest::MonotonicSeconds();
        double residentAt1000 = 0;
        // A few commands queued at a time, as an application would.
        int64_t next = 0;
        while (finished < commands) {
            // At most four commands are unfinished at once: with next at 10 and finished at 7, one
            // more is played.
            while (next < commands && next - finished < 4) {
                const int64_t id = next++;
                // The id is captured by value because it belongs to this pass of the loop; the
                // vectors and counters outlive the commands and are captured by reference.
                std::make_shared<Echo>(id)->Play(
                    [&, id] {
                        ++ends[static_cast<size_t>(id)];
                        succeeded[static_cast<size_t>(id)] = 1;
                        ++finished;
                    },
                    [&, id](const NetworkException&) {
                        ++ends[static_cast<size_t>(id)];
                        ++finished;
                    });
            }
            Engine::Web::WebRequest::WaitForActivity(5);
            harness.Step();
            // Zero means not yet measured, so the sample is taken once, after the first frame with
            // 1000 or more finished. A shorter run reports 0.
            if (finished >= 1000 && residentAt1000 == 0) residentAt1000 = ResidentMiB();
        }
        const double seconds = Engine::Web::WebRequest::MonotonicSeconds() - start;
        // A second ending that arrives in these extra frames is still counted, while the measured
        // time is already closed.
        harness.Step(3);

        // The last request the server saw for each command, and what it did to the answer.
        std::vector<DevFault::Kind> lastFault(static_cast<size_t>(commands), DevFault::Kind::None);
        std::vector<int> sends(static_cast<size_t>(commands), 0);
        int64_t number = 0;
        for (const auto& seen : server.Requests()) {
            // Counted before any request is skipped, or later ones would be matched with the wrong
            // fault.
            ++number;
            // With exceptions turned off, unreadable JSON comes back as a discarded value and is
            // passed over.
            const auto json = nlohmann::json::parse(seen.json, nullptr, false);
            if (json.is_discarded() || !json.contains("user")) continue;
            const auto id = json["user"].value("id", int64_t(-1));
            // The id is used as an index below; a missing one arrives here as -1.
            if (id < 0 || id >= commands) continue;
            ++sends[static_cast<size_t>(id)];
            // Later sends of the same id overwrite earlier ones, leaving the fault of the last
            // answer.
            lastFault[static_cast<size_t>(id)] = faultOf[number];
        }
        int64_t wrongEnds = 0, unsoundSuccess = 0, ok = 0, sendsTotal = 0, overSent = 0;
        for (int64_t i = 0; i < commands; ++i) {
            const size_t k = static_cast<size_t>(i);
            wrongEnds += ends[k] != 1;
            sendsTotal += sends[k];
            // One first send and the two retries configured above make 3 the limit.
            overSent += sends[k] > 3;
            if (succeeded[k]) {
                ++ok;
                const auto f = lastFault[k];
                // A delayed answer is late but intact, so it may count as a success; the other
                // four kinds may not.
                unsoundSuccess += !(f == DevFault::Kind::None || f == DevFault::Kind::Delay);
            }
        }
        if (wrongEnds || unsoundSuccess || overSent)
            state.SkipWithError("a command ended twice, never, or succeeded on an unsound answer");
        state.counters["commands"] = static_cast<double>(commands);
        state.counters["succeeded"] = static_cast<double>(ok);
        // Whatever did not succeed counts as failed, including a command that never ended.
        state.counters["failed"] = static_cast<double>(commands - ok);
        state.counters["endedNotOnce"] = static_cast<double>(wrongEnds);
        state.counters["unsoundSucceeded"] = static_cast<double>(unsoundSuccess);
        state.counters["sends"] = static_cast<double>(sendsTotal);
        state.counters["commandsPerSecond"] = static_cast<double>(commands) / seconds;
        state.counters["residentMiBAt1000"] = residentAt1000;
        state.counters["residentMiBEnd"] = ResidentMiB();
        NetworkManager::SetConfig(nullptr);
    }
    std::filesystem::remove_all(dir);
}
// One iteration is already the whole soak, so the library must not choose a count of its own.
BENCHMARK(BM_NetworkSoak)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
