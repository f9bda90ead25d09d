#include "lib/foundation/save/JsonSaveData.h"


#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/foundation/save/SaveRecordCodec.h"

namespace Zelk {

using Engine::PersistentSettings;

namespace {

// The settings report a failed write as false (and log it); here it is a status like the others.
Status Flush() {
    if (PersistentSettings::Save()) return Status::Ok();
    return Status::IOError("the settings could not be written to storage");
}

}  // namespace

std::string JsonSaveDataBase::EntryKeyFor(std::string_view typeFullName) {
    return Base64::Encode({reinterpret_cast<const std::uint8_t*>(typeFullName.data()), typeFullName.size()});
}

bool JsonSaveDataBase::HasEntry(const std::string& entryKey) {
    return PersistentSettings::HasKey(entryKey);
}

std::optional<std::string> JsonSaveDataBase::ReadJson(std::string_view typeFullName, const std::string& entryKey) {
    // Without a key nothing can be read, but the entry is the player's data: a missing
    // configuration must not delete it (and a later flush make that permanent).
    std::string cipherKey;
    if (Status key = SaveKey::CipherKey(cipherKey); !key.ok()) {
        Engine::Log::Errorf("Load Error: {}: {}", typeFullName, key.context());
        return std::nullopt;
    }
    std::string stored = PersistentSettings::GetString(entryKey);
    if (stored.empty()) return std::nullopt;
    std::string json;
    if (Status decoded = SaveRecordCodec::Decode(stored, cipherKey, json); !decoded.ok()) {
        DiscardDamaged(typeFullName, entryKey, decoded.context());
        return std::nullopt;
    }
    return json;
}

void JsonSaveDataBase::DiscardDamaged(std::string_view typeFullName, const std::string& entryKey,
                                      std::string_view why) {
    Engine::Log::Errorf("Load Error: {}: {}", typeFullName, why);
    // Not flushed: the next successful save replaces it on storage anyway.
    PersistentSettings::DeleteKey(entryKey);
}

bool JsonSaveDataBase::WriteJson(std::string_view typeFullName, const std::string& entryKey, std::string_view json) {
    std::string cipherKey;
    if (Status key = SaveKey::CipherKey(cipherKey); !key.ok()) {
        // Flushing here could make an unrelated pending change permanent; there is nothing of ours to write.
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, key.context());
        return false;
    }
    std::string stored;
    Status encoded = SaveRecordCodec::Encode(json, cipherKey, stored);
    if (encoded.ok()) PersistentSettings::SetString(entryKey, stored);
    else Engine::Log::Errorf("Save Error: {}: {}", typeFullName, encoded.context());
    // Flushed either way, as before: other pending changes still reach storage.
    Status flushed = Flush();
    if (!encoded.ok()) return false;
    if (!flushed.ok()) {
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, flushed.context());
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
