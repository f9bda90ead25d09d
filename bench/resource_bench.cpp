// Resource loaders. Figures are read as ratios within one run:
// - BM_TextureCacheHit1024 / BM_SdlImageDecode1024: at most 1.3 (a cache hit of a 1024x1024 PNG,
//   file read and texture included, against SDL2_image decoding the same bytes alone).
// - BM_RefCountAcquireDispose/10000/10 / BM_RefCountAcquireDispose/10/10: at most 1.5 (handles of
//   ten cached names taken and given back in turn, with 10,000 names cached against 10). The
//   /10000/10000 row takes every name in turn: each call then misses the processor's caches on
//   its way through the table and the handles, which no table can avoid (noted, not a target).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/render/Texture2D.h"
#include "lib/assetbundle/ResourceLoader.h"
#include "lib/assetbundle/TextureLoader.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

// A 1024x1024 picture as a photo-like PNG: smooth gradients with noise, so it compresses as real
// pictures do (neither a flat fill nor incompressible noise).
const std::string& Png1024() {
    static const std::string bytes = [] {
        Texture2D t(1024, 1024);
        std::mt19937 rng(11);
        auto px = t.TopDownPixelsMutable();
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                px[size_t(y) * 1024 + size_t(x)] = {uint8_t(x / 4 + rng() % 8), uint8_t(y / 4 + rng() % 8),
                                                    uint8_t((x + y) / 8 + rng() % 8), 255};
        auto png = t.EncodeToPNG();
        return std::string(png.begin(), png.end());
    }();
    return bytes;
}

}  // namespace

// Baseline: SDL2_image decoding the PNG bytes from memory into a surface.
static void BM_SdlImageDecode1024(benchmark::State& state) {
    const std::string& png = Png1024();
    for (auto _ : state) {
        SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
        SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, "PNG");
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(png.size()));
}
BENCHMARK(BM_SdlImageDecode1024)->Unit(benchmark::kMillisecond);

// A current cached copy: the version check, the file read, the decode and the texture.
static void BM_TextureCacheHit1024(benchmark::State& state) {
    Testing::EngineHarness h;
    Zelk::BasicConfig::SetDebugModeOverride(false);  // a release build: the debug log is off
    const std::string data = h.TempDir() + "/data";
    std::filesystem::create_directories(data);
    Application::SetPersistentDataPath(data);
    PersistentSettings::Reset();
    std::error_code ec;
    FileUtil::WriteFileAtomic(Zelk::TextureLoader::LocalPath("big.png"), Png1024(), ec);
    PersistentSettings::SetString(Zelk::TextureLoader::VersionKey("big.png"), "v1");
    // As an application swaps pictures: the previous texture goes once the new one is there.
    Texture2D* previous = nullptr;
    for (auto _ : state) {
        Texture2D* got = nullptr;
        Zelk::TextureLoader::LoadTextureOnCache("http://127.0.0.1:9/unused", "big.png", "v1",
                                                [&](Texture2D* t) { got = t; });
        if (!got) {
            state.SkipWithError("no cache hit");
            break;
        }
        Object::DestroyImmediate(previous);
        previous = got;
    }
    Object::DestroyImmediate(previous);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Png1024().size()));
    Application::SetPersistentDataPath("");
    PersistentSettings::Reset();
}
BENCHMARK(BM_TextureCacheHit1024)->Unit(benchmark::kMillisecond);

// A cached name's handle through the reference-counting loader, then disposed: range(0) names
// cached, the first range(1) of them taken in turn.
static void BM_RefCountAcquireDispose(benchmark::State& state) {
    Testing::EngineHarness h;
    Zelk::BasicConfig::SetDebugModeOverride(false);
    using namespace Zelk::AssetBundle;
    auto source = ResourceLoader::Create<std::string>([](const std::string& name) {
        return DisposableResource::Create<std::string>([] {}, [name] { return name; });
    });
    auto counted = ResourceLoader::ToRefCountLoader(source);
    const int n = int(state.range(0));
    std::vector<std::string> names;
    std::vector<DisposableResourcePtr<std::string>> held;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "bundle/asset_%05d", i);  // one length for every table size
        names.push_back(name);
        held.push_back(counted->Load(names.back()));
    }
    const size_t taken = size_t(state.range(1));
    size_t next = 0;
    for (auto _ : state) {
        counted->LoadAsync(names[next]).Subscribe([](const DisposableResourcePtr<std::string>& handle) {
            handle->Dispose();
        });
        if (++next == taken) next = 0;
    }
    if (counted->CachedCount() != size_t(n)) state.SkipWithError("the table changed");
}
BENCHMARK(BM_RefCountAcquireDispose)->Args({10, 10})->Args({10000, 10})->Args({10000, 10000});
