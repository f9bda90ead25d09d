// Soak: 1,000 fetches (PLUME_SOAK_FETCHES to change) of the sample bundle tree through the library's
// loader, from a loopback server that spoils a third of its answers (the bytes of a random file
// corrupted, the file truncated, or the connection cut mid-file). After every fetch the bundle cache
// must hold only whole, correct files (each entry's XXH3-128 is its name and its size the
// manifest's) and no ".part" file. Reports the spoiled answers, the loads, the failures and the
// faults found (which must be 0). Not part of the default run: it takes a while.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "engine/base/Hash128.h"
#include "engine/base/Log.h"
#include "engine/bundle/BundleCache.h"
#include "engine/platform/FileUtil.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/AssetLoaderFromWebRequest.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/LoopbackServer.h"
#include "tools/zelk-bundle/BundleTree.h"

namespace {

using namespace Zelk::AssetBundle;
namespace fs = std::filesystem;

void BM_FetchSoak(benchmark::State& state) {
    int fetches = int(state.range(0));
    // Takes effect for a positive number only. For text such as "abc" atoi gives 0, and the
    // benchmark's own argument stays.
    if (const char* n = std::getenv("PLUME_SOAK_FETCHES"); n && std::atoi(n) > 0) fetches = std::atoi(n);
    for (auto _ : state) {
        Engine::Testing::EngineHarness h;
        Engine::Log::SetInfoToStderr(false);
        const fs::path out = fs::path(h.TempDir()) / "out", cache = fs::path(h.TempDir()) / "cache";
        ZelkBundle::BuildResult built;
        std::string error;
        // The whole soak rests on this tree, so a failed build ends the benchmark before a server
        // is started.
        if (!ZelkBundle::BuildTree(
                ZelkBundle::LinuxTreeOptions(Engine::Testing::EngineHarness::ShippedAssets() + "/bundles",
                                             out.string()),
                built, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::map<std::string, int64_t> sizes;  // by version text
        // Keyed by hash text because that is the name a cache entry carries, so a file found on
        // disk leads straight to its expected size.
        for (const auto& b : built.bundles) sizes[b.hash.ToString()] = b.size;

        Engine::Testing::LoopbackServer server;
        Testing::ServeFolder(server, out);
        server.SetRecording(false);
        std::mt19937 rng(11);
        int spoiled = 0, answers = 0;
        // Consulted for manifests as well as bundles. It returns no fault for about two answers in
        // three, and it captures locals by reference, so the server must be stopped before they go
        // out of scope.
        server.SetFaultChooser([&](const std::string& path) -> std::optional<Engine::Testing::LoopbackFault> {
            ++answers;
            if (rng() % 3 != 0) return std::nullopt;
            ++spoiled;
            std::string bytes;
            std::error_code ec;
            // The request path starts with a slash. Joined as it is, it would count as absolute
            // and replace the output folder, so the first character is dropped.
            Engine::FileUtil::ReadFile((out / path.substr(1)).string(), bytes, ec);
            const int64_t size = int64_t(bytes.size());
            Engine::Testing::LoopbackFault f;
            // A second draw picks the kind, which makes each kind about one answer in nine.
            switch (rng() % 3) {
                case 0:
                    f.corrupt = true;
                    break;
                case 1:
                    f.replaceBody = true;
                    // Keeps between 0 and size - 1 bytes, so the body is always shorter than a
                    // file of two bytes or more: 100 bytes leave 0 to 99. The size test also
                    // avoids a remainder by zero for an empty file.
                    f.body = bytes.substr(0, size_t(size > 1 ? rng() % size : 0));
                    break;
                default:
                    // The same range as above, so the cut always falls before the last byte.
                    f.cutAfterBytes = size > 1 ? int64_t(rng() % size) : 0;
                    break;
            }
            return f;
        });
        server.Start();
        h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type":"Zelk.BasicConfig","fields":{}})");
        h.WriteAsset("resources/Zelk.AssetBundle.Config.json",
                     R"({"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {"loadType": 0,
                     "assetBundleFolderName": "AssetBundles", "defaultServerAddress": "", "timeOutSeconds": 10,
                     "defaultAssetVersion": "1", "filenameExtension": ".bundle"}})");
        // The address is given here because it is known only once the server runs.
        AssetBundleUtil::SetResourceServerAddress(server.BaseUrl() + "/");
        Engine::BundleCache::SetRoot(cache.string());
        // Answers whatever error arrives by retrying at once, so a spoiled answer is followed by
        // another request instead of waiting for a user's choice.
        AssetLoader::RetryHandlingEvent().Add(
            [](const AssetBundleException&, auto retry, auto, auto) { retry(); });

        // Steps frames until done() holds or 100,000 rounds have passed. It does not say which, so
        // the code after it checks its own flags.
        auto run = [&](auto done) {
            for (int i = 0; i < 100000 && !done(); ++i) {
                Engine::Web::WebRequest::WaitForActivity(10);
                h.Step();
            }
        };
        int manifestFailures = 0, loads = 0, cachedLoads = 0, faults = 0;
        // Counts successful loads, split by where the bytes came from; results that did not load
        // are left out of both counters.
        auto finished = AssetLoaderBase::BundleFinished().Add([&](const BundleResult& r) {
            if (r.loaded) ++(r.cached ? cachedLoads : loads);
        });
        for (int f = 0; f < fetches; ++f) {
            // Starts the round without the previous round's loader, with one frame stepped before
            // the cache may be cleared.
            AssetLoader::Release();
            h.Step();
            // Half the fetches start from an empty cache, so files keep coming over the wire.
            if (rng() % 2 == 0) Engine::BundleCache::ClearCache();
            bool ready = false, failed = false;
            AssetLoader::Initialize([&] { ready = true; },
                                    [&](const AssetBundleException&) { failed = true; });
            run([&] { return ready || failed; });
            // Covers both a reported error and a wait that ran out. Without a manifest there is
            // nothing to load, so the round ends here.
            if (!ready) {
                ++manifestFailures;
                continue;
            }
            // Has to equal the number of names in the loop below. A value and an error both take
            // one off, so failed loads end the wait too and are not faults in themselves.
            int left = 3;
            for (const char* name : {"common", "stages", "scenes/bonus"})
                AssetLoader::LoadAsObservable<Engine::AssetBundle>(name).Subscribe(
                    [&](Engine::AssetBundle*) { --left; }, [&](std::exception_ptr) { --left; });
            run([&] { return left == 0; });
            // The cache holds whole, correct files only.
            std::error_code ec;
            // With the error code, a cache folder that does not exist yet gives an empty walk
            // instead of an exception.
            for (auto& e : fs::recursive_directory_iterator(cache, ec)) {
                if (!e.is_regular_file()) continue;
                const std::string name = e.path().filename().string();
                std::string bytes;
                Engine::FileUtil::ReadFile(e.path().string(), bytes, ec);
                // The order of the tests matters: count() rules out unknown names before
                // sizes[name] is reached, where a missing key would be inserted. A file failing
                // several tests is one fault, but it is counted again in later rounds if it stays.
                if (name.ends_with(".part") || !sizes.count(name) ||
                    Engine::Hash128::Compute(bytes).ToString() != name ||
                    int64_t(bytes.size()) != sizes[name])
                    ++faults;
            }
        }
        // The handler refers to the local counters, so it is removed before they go out of scope.
        AssetLoaderBase::BundleFinished().Remove(finished);
        AssetLoader::Release();
        h.Step();
        // Ends the calls to the fault chooser, whose captured counters and generator are destroyed
        // before the server object.
        server.Stop();
        Engine::BundleCache::SetRoot("");
        state.counters["fetches"] = fetches;
        state.counters["answers"] = answers;
        state.counters["spoiled"] = spoiled;
        state.counters["manifestFailures"] = manifestFailures;
        state.counters["loadsFromNetwork"] = loads;
        state.counters["loadsFromCache"] = cachedLoads;
        state.counters["cacheFaults"] = faults;
        // Faults in the cache alone turn the run into an error; failed manifests and loads are
        // expected here and just show in the counters.
        if (faults) state.SkipWithError("a spoiled file reached the cache");
    }
}
// The argument is the number of fetches, and the single iteration keeps the library from repeating
// the whole soak to steady its timing.
BENCHMARK(BM_FetchSoak)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
