// Asset bundles, each measured against the plain work it stands on:
// - reading a custom manifest of 100,000 entries with 2 dependencies each, against gunzip of the file;
// - writing it, against gzip of the same payload at the same level;
// - a 50 MB bundle downloaded from loopback into the cache (checked, fsynced, renamed, loaded),
//   against libcurl writing the same file to disk (and the same download without the cache);
// - one 64 KiB asset out of a 1,000-asset bundle, against inflating that asset's stream alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/base/Gzip.h"
#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleCache.h"
#include "engine/bundle/BundleDownload.h"
#include "engine/bundle/TextAsset.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/LoopbackServer.h"

namespace {

using Zelk::AssetBundle::CustomAssetBundleManifest;

// Every side is measured warm: freed memory stays with the allocator between iterations. Without
// this, glibc hands the manifest's tens of megabytes back to the system after each iteration and the
// read pays ~6,000 fresh page faults that a lone gunzip (one buffer, reused) never sees.
const bool warmAllocator = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // Heap memory freed at the top is kept until it passes 1 GiB, which is the largest power of
    // two that fits mallopt's int argument.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The variable exists for its initialiser: at namespace scope it runs before main, so the
    // settings are in place before a benchmark allocates.
    return true;
}();

// The fixed seed gives each call the same contents, so the manifest that BM_ManifestWrite builds
// for itself matches the one behind ManifestFile. Sizes run from 0 to 4,999,999 and every third
// entry, starting with 0, has its last flag set.
CustomAssetBundleManifest BigManifest() {
    CustomAssetBundleManifest m;
    const int n = 100000;
    std::mt19937_64 rng(1);
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> deps;
        // Dependencies point at earlier entries, so the graph has no cycle: entry 10 gets bundle9
        // and bundle5. Entries 0 and 1 stay without any, since i - 1 or i / 2 would name a missing
        // bundle or the entry itself.
        if (i >= 2) deps = {"chara/bundle" + std::to_string(i - 1), "chara/bundle" + std::to_string(i / 2)};
        m.Add("chara/bundle" + std::to_string(i), std::move(deps), Engine::Hash128{rng(), rng()},
              int64_t(rng() % 5000000), i % 3 == 0);
    }
    return m;
}

// Built on the first call and then shared. The benchmarks call it before their loops, so building
// it is never timed.
const std::string& ManifestFile() {
    static const std::string file = [] {
        std::string out, error;
        BigManifest().ToBytes(out, error);
        return out;
    }();
    return file;
}

void BM_ManifestRead(benchmark::State& state) {
    Zelk::BasicConfig::SetDebugModeOverride(false);
    const std::string& file = ManifestFile();
    for (auto _ : state) {
        std::string error;
        // The result goes out of scope inside the loop, so tearing the manifest down is timed
        // along with parsing it.
        auto m = CustomAssetBundleManifest::Parse(file, error);
        if (!m) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(m);
    }
    // Counts the compressed size, as BM_ManifestGunzip does, so the two rates can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ManifestRead)->Unit(benchmark::kMillisecond);

void BM_ManifestGunzip(benchmark::State& state) {
    const std::string& file = ManifestFile();
    for (auto _ : state) {
        // A new string per iteration, so growing the output is part of the baseline, as it must be
        // for a reader that starts from nothing.
        std::string out;
        Engine::Gzip::Decompress(file, CustomAssetBundleManifest::DefaultMaxInflatedSize, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ManifestGunzip)->Unit(benchmark::kMillisecond);

void BM_ManifestWrite(benchmark::State& state) {
    const CustomAssetBundleManifest m = BigManifest();
    for (auto _ : state) {
        std::string out, error;
        // Level 6 is spelled out here and in BM_ManifestPayloadGzip; change both together, or the
        // comparison measures the level instead of the serialising.
        m.ToBytes(out, error, 6);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ManifestWrite)->Unit(benchmark::kMillisecond);

void BM_ManifestPayloadGzip(benchmark::State& state) {
    std::string payload;
    // Inflating the finished file yields the very payload the manifest writer compresses, so the
    // baseline needs no knowledge of the layout.
    Engine::Gzip::Decompress(ManifestFile(), CustomAssetBundleManifest::DefaultMaxInflatedSize, payload);
    for (auto _ : state) {
        std::string out = Engine::Gzip::Compress(payload, 6);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ManifestPayloadGzip)->Unit(benchmark::kMillisecond);

// One 50 MB bundle (incompressible payload) served from loopback.
struct Served {
    Engine::Testing::LoopbackServer server;
    std::string bytes;
    Engine::Hash128 version;
    std::string url;
    // The process id keeps two benches running at once out of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plume-bundle-bench-" + std::to_string(::getpid()));
    // The order matters: the bundle is finished before it is hashed, the route is registered
    // before the server starts, and the base URL is read after that.
    Served() {
        std::mt19937_64 rng(2);
        std::string data(50u << 20, '\0');
        // 50 << 20 is 52,428,800, a multiple of 8, so 6,553,600 steps fill the buffer exactly.
        // With another size, up to 7 bytes at the end would stay zero.
        for (size_t i = 0; i + 8 <= data.size(); i += 8) {
            const uint64_t v = rng();
            std::memcpy(data.data() + i, &v, 8);
        }
        Engine::BundleWriter w("big");
        std::string error;
        w.Add(Engine::AssetKind::Text, "big.bin", data, error);
        bytes = w.Finish();
        // The hash covers the whole bundle file, not the asset inside it; the same value goes to
        // the download and to the cache lookup.
        version = Engine::Hash128::Compute(bytes);
        server.SetRecording(false);
        server.Serve("/big.bundle", bytes);
        server.Start();
        url = server.BaseUrl() + "/big.bundle";
        std::filesystem::create_directories(dir);
    }
    ~Served() { std::filesystem::remove_all(dir); }
};
// One instance serves the three download benchmarks. Its destructor runs at program exit and
// removes the cache and curl's output together.
Served& Big() {
    static Served s;
    return s;
}

void BM_DownloadIntoCache(benchmark::State& state) {
    Served& s = Big();
    Engine::Testing::EngineHarness h;
    Engine::BundleCache::SetRoot((s.dir / "cache").string());
    for (auto _ : state) {
        state.PauseTiming();
        // Without an empty cache, iterations after the first could be answered from disk. The
        // clearing itself is kept off the clock.
        Engine::BundleCache::ClearCache();
        state.ResumeTiming();
        auto d = Engine::BundleDownload::Get(s.url,
                                             {.version = s.version, .expectedSize = int64_t(s.bytes.size())});
        // The benchmark drives the frames itself: wait briefly for web activity, step once, look
        // again. Frame costs are therefore part of the measured time.
        while (!d->IsDone()) {
            Engine::Web::WebRequest::WaitForActivity(5);
            h.Step();
        }
        // A bundle that loaded but is missing from the cache also counts as a failure, since the
        // storing is what this benchmark pays for.
        if (!d->GetAssetBundle() || !Engine::BundleCache::IsVersionCached(s.url, s.version))
            state.SkipWithError("download failed");
        else
            d->GetAssetBundle()->Unload(true);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
    Engine::BundleCache::SetRoot("");
}
// Real time, because CPU time would leave out the waits on the socket and the disk.
BENCHMARK(BM_DownloadIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the cache: what the writing, fsync and rename cost.
void BM_DownloadNoCache(benchmark::State& state) {
    Served& s = Big();
    Engine::Testing::EngineHarness h;
    for (auto _ : state) {
        // The version and expected size are the same as in BM_DownloadIntoCache, so useCache is
        // the one option that differs.
        auto d = Engine::BundleDownload::Get(
            s.url, {.version = s.version, .expectedSize = int64_t(s.bytes.size()), .useCache = false});
        while (!d->IsDone()) {
            Engine::Web::WebRequest::WaitForActivity(5);
            h.Step();
        }
        if (!d->GetAssetBundle())
            state.SkipWithError("download failed");
        else
            d->GetAssetBundle()->Unload(true);
    }
}
BENCHMARK(BM_DownloadNoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    // libcurl expects the number of bytes taken, while fwrite returns items. Any total other than
    // size * count makes libcurl stop the transfer with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_CurlToFile(benchmark::State& state) {
    Served& s = Big();
    const std::string path = (s.dir / "curl.out").string();
    // One handle for all iterations, which lets libcurl keep its connection open between transfers
    // if the server allows it.
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        curl_easy_setopt(curl, CURLOPT_URL, s.url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        // Closing inside the loop puts the flush of the stdio buffer on the clock; nothing here
        // forces the data to the disk.
        std::fclose(f);
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 assets of 64 KiB of text-like bytes.
struct ManyAssets {
    std::string bytes;
    // Short names such as "asset7"; the bundle stores that asset as "texts/asset7.txt", and the
    // benchmark loads it by the short form.
    std::vector<std::string> names;
    ManyAssets() {
        std::mt19937 rng(3);
        static const char* words[] = {"crane ", "prize ", "goal ", "stage ",
                                      "arm ",   "hinge ", "drop ", "line "};
        Engine::BundleWriter w("many", 6);
        std::string error;
        for (int i = 0; i < 1000; ++i) {
            std::string text;
            while (text.size() < 65536) text += words[rng() % 8];
            // The last word may overshoot by up to 5 bytes (65,535 + 6 = 65,541), so the text is
            // cut back to exactly 64 KiB.
            text.resize(65536);
            names.push_back("asset" + std::to_string(i));
            w.Add(Engine::AssetKind::Text, "texts/" + names.back() + ".txt", text, error);
        }
        bytes = w.Finish();
    }
};
ManyAssets& Many() {
    static ManyAssets m;
    return m;
}

void BM_OneAssetOfAThousand(benchmark::State& state) {
    ManyAssets& m = Many();
    Engine::Testing::EngineHarness h;
    Engine::AssetBundle* b = Engine::AssetBundle::LoadFromMemory(m.bytes);
    size_t next = 0;
    for (auto _ : state) {
        // After 1,000 loads the bundle is dropped and opened again with the clock paused, so no
        // iteration asks for an asset that this opened bundle has already loaded.
        if (next == m.names.size()) {
            state.PauseTiming();
            b->Unload(true);
            b = Engine::AssetBundle::LoadFromMemory(m.bytes);
            next = 0;
            state.ResumeTiming();
        }
        auto* t = b->LoadAsset<Engine::TextAsset>(m.names[next++]);
        if (!t) state.SkipWithError("no asset");
        benchmark::DoNotOptimize(t);
    }
    b->Unload(true);
}
BENCHMARK(BM_OneAssetOfAThousand)->Unit(benchmark::kMicrosecond);

void BM_InflateOneAsset(benchmark::State& state) {
    ManyAssets& m = Many();
    std::string error;
    auto file = Engine::BundleFile::Open(m.bytes, error);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t next = 0;
    for (auto _ : state) {
        // The index wraps after the last entry. Repeating an entry is fine here, because nothing
        // is kept and each pass inflates again.
        const Engine::BundleEntry& e = file->Entries()[next++ % file->Entries().size()];
        std::string out(e.rawSize, '\0');
        // The stream lies at e.offset from the start of the bundle bytes. With a null last
        // argument, libdeflate succeeds only if the output fills rawSize exactly.
        libdeflate_zlib_decompress(d, m.bytes.data() + e.offset, e.storedSize, out.data(), out.size(),
                                   nullptr);
        benchmark::DoNotOptimize(out);
    }
    libdeflate_free_decompressor(d);
}
BENCHMARK(BM_InflateOneAsset)->Unit(benchmark::kMicrosecond);

}  // namespace
