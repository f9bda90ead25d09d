#include "lib/foundation/save/JsonSaveData.h"

#include <exception>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/foundation/save/SaveRecordCodec.h"

namespace Zelk {

using Engine::PersistentSettings;

std::string JsonSaveDataBase::EntryKeyFor(std::string_view typeFullName) {
    return Base64::Encode({reinterpret_cast<const std::uint8_t*>(typeFullName.data()), typeFullName.size()});
}

bool JsonSaveDataBase::HasEntry(const std::string& entryKey) {
    return PersistentSettings::HasKey(entryKey);
}

std::optional<std::string> JsonSaveDataBase::ReadJson(std::string_view typeFullName, const std::string& entryKey) {
    // Without a key nothing can be read, but the entry is the player's data: a missing
    // configuration must not delete it (and a later flush make that permanent).
    std::string keyError;
    std::optional<std::string> cipherKey = SaveKey::CipherKey(&keyError);
    if (!cipherKey) {
        Engine::Log::Errorf("Load Error: {}: {}", typeFullName, keyError);
        return std::nullopt;
    }
    std::string stored = PersistentSettings::GetString(entryKey);
    if (stored.empty()) return std::nullopt;
    try {
        return SaveRecordCodec::Decode(stored, *cipherKey);
    } catch (const std::exception& e) {
        DiscardDamaged(typeFullName, entryKey, e.what());
        return std::nullopt;
    }
}

void JsonSaveDataBase::DiscardDamaged(std::string_view typeFullName, const std::string& entryKey,
                                      std::string_view why) {
    Engine::Log::Errorf("Load Error: {}: {}", typeFullName, why);
    // Not flushed: the next successful save replaces it on storage anyway.
    PersistentSettings::DeleteKey(entryKey);
}

bool JsonSaveDataBase::WriteJson(std::string_view typeFullName, const std::string& entryKey, std::string_view json) {
    std::string keyError;
    std::optional<std::string> cipherKey = SaveKey::CipherKey(&keyError);
    if (!cipherKey) {
        // Flushing here could make an unrelated pending change permanent; there is nothing of ours to write.
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, keyError);
        return false;
    }
    bool stored = false;
    try {
        PersistentSettings::SetString(entryKey, SaveRecordCodec::Encode(json, *cipherKey));
        stored = true;
    } catch (const std::exception& e) {
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, e.what());
    }
    bool flushed = PersistentSettings::Save();
    if (!stored) return false;
    if (!flushed) {
        Engine::Log::Errorf("Save Error: {}: the settings could not be written to storage", typeFullName);
        return false;
    }
    Engine::Trace::Emit("saveWritten", {{"record", std::string(typeFullName)}});
    return true;
}

void JsonSaveDataBase::RemoveEntry(const std::string& entryKey) {
    PersistentSettings::DeleteKey(entryKey);
    PersistentSettings::Save();
}

}  // namespace Zelk
