// The asset-bundle loader, each measured against what it stands on:
// - an idle frame of the loader (dispatcher and scheduler) with 10,000 loaded records, against 10;
// - the request of a new name (and its release) with 10,000 records in the list, against 10;
// - a cached 50 MB bundle opened through the loader (cache read, hash check, bundle index), against
//   reading the same file.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/base/Hash128.h"
#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleCache.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/platform/FileUtil.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/AssetLoaderFromWebRequest.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace Zelk::AssetBundle;
namespace fs = std::filesystem;

// Both loader benchmarks need these files in place before the loader is initialised. The server
// address is passed without its final slash, which the template adds; doubled braces come out of
// fmt as single ones.
void WriteConfigs(Engine::Testing::EngineHarness& h, const std::string& server) {
    h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type":"Zelk.BasicConfig","fields":{}})");
    h.WriteAsset("resources/Zelk.AssetBundle.Config.json",
                 fmt::format(R"({{"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {{"loadType": 0,
                 "assetBundleFolderName": "AssetBundles", "defaultServerAddress": "{}/", "timeOutSeconds": 10,
                 "defaultAssetVersion": "1", "filenameExtension": ".bundle"}}}})",
                             server));
}

// The smallest useful bundle: one text asset of one byte, so building and opening it adds little
// to the loader's own work.
std::string TinyBundle(const std::string& name) {
    Engine::BundleWriter w(name);
    std::string error;
    w.Add(Engine::AssetKind::Text, "a.txt", "a", error);
    return w.Finish();
}

// A back end whose manifest and bundles are at hand: every transfer completes at once, so what is
// measured is the core's own work.
class InstantLoader final : public OptimizedAssetLoaderBase {
    ENGINE_TYPE(InstantLoader, OptimizedAssetLoaderBase, "Bench.InstantLoader")

public:
    InstantLoader() = default;
    // How many entries the manifest gets, named b0, b1 and so on. LoadCustomManifest reads it, so
    // it has to be set before Initialize.
    int names = 0;
    using OptimizedAssetLoaderBase::Load;
    // Declaring this override would hide the base's other Load overloads; the using-declaration
    // above keeps them callable.
    void Load(const std::string& b, const std::vector<std::string>& n, bool u, const AssetType& t,
              AssetsCompletedDelegate c, ErrorDelegate e, RetryHandlingDelegate r) override {
        LoadAll(b, n, u, t, std::move(c), std::move(e), std::move(r));
    }
    // This back end offers the custom manifest alone, so a request for the other kind ends in an
    // error at once.
    void LoadManifest(const std::string&, BundleCompletedDelegate, ErrorDelegate e) override {
        e(AssetBundleException(ErrorType::Null));
    }
    // Calls done before returning. The hashes {1, i} differ from entry to entry, while the size of
    // 100 is a filler that LoadBundle below does not look at.
    void LoadCustomManifest(const std::string&, ManifestCompletedDelegate done, ErrorDelegate) override {
        CustomAssetBundleManifest m;
        for (int i = 0; i < names; ++i)
            m.Add(fmt::format("b{}", i), {}, Engine::Hash128{1, uint64_t(i)}, 100, false);
        done(std::move(m));
    }
    void LoadBundle(const RecordPtr& record, BundleCompletedDelegate done, ErrorDelegate) override {
        // The bundle is built in memory on every call and carries the record's own name.
        done(Engine::AssetBundle::LoadFromMemory(TinyBundle(record->AssetBundleName())));
    }
    // Requests a bundle without callbacks and hands back its record, so the benchmarks can fill
    // the list without loading assets.
    RecordPtr Hold(const std::string& name) { return Request(name, nullptr, nullptr); }
};

// Gives a loader with the wanted number of records already loaded, so that the timed loops start
// from a settled list.
struct Loaded {
    Engine::Testing::EngineHarness h;
    InstantLoader* loader = nullptr;
    explicit Loaded(int records) {
        // The address only fills the config: InstantLoader answers without opening a connection.
        WriteConfigs(h, "http://127.0.0.1:1");
        loader = LoaderInstance<InstantLoader>::Create();
        loader->names = records;
        loader->Initialize(nullptr, nullptr);
        for (int i = 0; i < records; ++i) loader->Hold(fmt::format("b{}", i));
        // The frame limit grows with the list, 20 frames for 10 records and 10,010 for 10,000. If
        // it runs out, IsLoading is still true and BM_IdleLoaderFrame reports that.
        h.StepUntil([&] { return !loader->IsLoading(); }, records + 10);
    }
};

void BM_IdleLoaderFrame(benchmark::State& state) {
    Loaded l(int(state.range(0)));
    if (l.loader->IsLoading()) state.SkipWithError("records did not load");
    for (auto _ : state) l.h.Step();
}
// The two sizes are meant to be read against each other: equal times mean an idle frame does not
// depend on the number of records.
BENCHMARK(BM_IdleLoaderFrame)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RequestNewName(benchmark::State& state) {
    Loaded l(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.loader->Hold("fresh"));
        // The release is paired with the request and no frame is stepped between them, so the two
        // calls are all that is timed.
        l.loader->Unload("fresh");
    }
}
BENCHMARK(BM_RequestNewName)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One 50 MB bundle of incompressible bytes, served once, then opened from the cache.
struct BigCached {
    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    // Initialised from h, so h has to stay declared above it; members are initialised in
    // declaration order.
    fs::path www = fs::path(h.TempDir()) / "www";
    std::string entry;
    BigCached() {
        Engine::Log::SetInfoToStderr(false);
        std::mt19937_64 rng(7);
        std::string payload(50u << 20, '\0');
        for (size_t i = 0; i + 8 <= payload.size(); i += 8) {
            const uint64_t v = rng();
            std::memcpy(&payload[i], &v, 8);
        }
        Engine::BundleWriter w("big", 1);
        std::string error;
        w.Add(Engine::AssetKind::Text, "big.bin", payload, error);
        const std::string bytes = w.Finish();
        // The path mirrors the config: folder AssetBundles, version 1, then the platform. The
        // ".bundle" ending below comes from there too.
        const fs::path linux = www / "AssetBundles/1/Linux";
        fs::create_directories(linux);
        std::error_code ec;
        Engine::FileUtil::WriteFileAtomic((linux / "big.bundle").string(), bytes, ec);
        CustomAssetBundleManifest m;
        // Hash and size are taken from the finished bytes. The same hash is used further down to
        // find the cache entry.
        m.Add("big", {}, Engine::Hash128::Compute(bytes), int64_t(bytes.size()), false);
        m.Save((linux / "CustomLinuxManifest").string());
        Testing::ServeFolder(server, www);
        server.SetRecording(false);
        server.Start();
        // Written after the start, because the config carries the address of the running server.
        WriteConfigs(h, server.BaseUrl());
        Engine::BundleCache::SetRoot(h.TempDir() + "/cache");
        bool ready = false;
        AssetLoader::Initialize([&] { ready = true; }, nullptr);
        Run([&] { return ready; });
        Open();  // downloads it into the cache
        // The entry is found by URL and hash, so this URL has to match the one the loader puts
        // together from the config; BM_OpenCachedBundle checks that the file exists.
        entry = Engine::BundleCache::EntryPath(server.BaseUrl() + "/AssetBundles/1/Linux/big.bundle",
                                               Engine::Hash128::Compute(bytes));
    }
    ~BigCached() { Engine::BundleCache::SetRoot(""); }
    template <typename P>
    void Run(P pred) {
        // The condition is tested before the first wait, so a result that is already there costs
        // no frame. Giving up after 100,000 rounds is silent, and the callers look at their own
        // result.
        for (int i = 0; i < 100000 && !pred(); ++i) {
            Engine::Web::WebRequest::WaitForActivity(10);
            h.Step();
        }
    }
    bool Open() {
        Engine::AssetBundle* bundle = nullptr;
        AssetLoader::LoadAsObservable<Engine::AssetBundle>("big").Subscribe(
            [&](Engine::AssetBundle* b) { bundle = b; });
        Run([&] { return bundle != nullptr; });
        // The payload alone is 50 << 20 bytes, so a whole bundle, with its index, must be larger
        // than that.
        const bool ok = bundle && bundle->FileSize() > (50u << 20);
        // Comes after the last use of the pointer, and lets the next Open go back to the cached
        // file rather than to a bundle still loaded.
        AssetLoader::UnloadAsset("big", false, true);
        return ok;
    }
};

void BM_OpenCachedBundle(benchmark::State& state) {
    BigCached b;
    if (!fs::exists(b.entry)) state.SkipWithError("not cached");
    for (auto _ : state)
        if (!b.Open()) state.SkipWithError("did not open");
}
BENCHMARK(BM_OpenCachedBundle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCachedFile(benchmark::State& state) {
    // Repeats the full setup, so the file read here is made and placed the same way as the one
    // BM_OpenCachedBundle opens.
    BigCached b;
    for (auto _ : state) {
        std::string bytes;
        std::error_code ec;
        // Reads into a new string per iteration, with no hash and no index: the plain cost under
        // the loader's figure.
        Engine::FileUtil::ReadFile(b.entry, bytes, ec);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadCachedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
