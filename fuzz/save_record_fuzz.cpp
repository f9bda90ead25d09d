// Stored save-record text, as found in the settings, through the record decoder and Load.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/PersistentSettings.h"
#include "game/core/UserSaveData.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/foundation/save/SaveRecordCodec.h"

namespace {

// The key the seed corpus was made with.
const std::string FuzzKey = "PlumeFuzzKey0123";
const std::string EntryKey = "UGx1bWUuVXNlclNhdmVEYXRh";  // Base64 of "Plume.UserSaveData"

void Setup() {
    Zelk::SaveKey::SetProvider([] { return FuzzKey; });
    // A settings file in a folder that does not exist: nothing is read, and a stray flush fails
    // instead of writing.
    auto path = std::filesystem::temp_directory_path() / ("plume-fuzz-absent-" + std::to_string(::getpid())) /
                "settings.json";
    Engine::PersistentSettings::Reset(path.string());
    Engine::Log::SetInfoToStderr(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    std::string stored(reinterpret_cast<const char*>(data), size);

    // The decoder alone sees every input, also those the settings refuse to hold (not UTF-8).
    // It reports faults as a status: an escaping exception is a finding.
    std::string json;
    (void)Zelk::SaveRecordCodec::Decode(stored, FuzzKey, json);

    Engine::PersistentSettings::DeleteKey(EntryKey);
    Engine::PersistentSettings::SetString(EntryKey, stored);
    (void)Plume::UserSaveData::Load();
    // An entry that survives its load must be readable; an escaping exception is a finding.
    if (Engine::PersistentSettings::HasKey(EntryKey) && !stored.empty() &&
        !Zelk::SaveRecordCodec::Decode(stored, FuzzKey, json).ok())
        __builtin_trap();
    return 0;
}
