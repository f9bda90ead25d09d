// The progress record through JsonSaveData: Save (serialize, encrypt, store and the atomic, fsynced
// flush of the settings file in a temporary folder) and Load (decode, decrypt, parse; the settings
// are already in memory, as after start-up). The codec pair shows the cost without the store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/PersistentSettings.h"
#include "game/core/UserSaveData.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/foundation/save/SaveRecordCodec.h"

namespace {

const std::string Key = "BenchKey-0123456789";

struct Store {
    std::filesystem::path dir;
    Store() {
        dir = std::filesystem::temp_directory_path() / ("plume-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Engine::PersistentSettings::Reset((dir / "settings.json").string());
        Zelk::SaveKey::SetProvider([] { return Key; });
    }
    ~Store() {
        Engine::PersistentSettings::Reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_SaveProgress(benchmark::State& state) {
    Store store;
    Plume::UserSaveData data;
    int stage = 1;
    for (auto _ : state) {
        data.SetStageID(++stage);
        if (!data.Save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveProgress)->Unit(benchmark::kMicrosecond);

void BM_LoadProgress(benchmark::State& state) {
    Store store;
    Plume::UserSaveData data;
    data.SetStageID(123);
    data.Save();
    for (auto _ : state) {
        Plume::UserSaveData back = Plume::UserSaveData::Load();
        benchmark::DoNotOptimize(back);
        if (back.StageID() != 123) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadProgress)->Unit(benchmark::kMicrosecond);

void BM_CodecRoundTrip(benchmark::State& state) {
    const std::string json = R"({"stageID":123})";
    const std::string cipherKey = Key.substr(0, 16);
    std::string stored, back;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Zelk::SaveRecordCodec::Encode(json, cipherKey, stored));
        benchmark::DoNotOptimize(Zelk::SaveRecordCodec::Decode(stored, cipherKey, back));
    }
}
BENCHMARK(BM_CodecRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
