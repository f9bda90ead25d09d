#include "lib/foundation/save/JsonSaveData.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtil.h"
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

std::optional<std::string> JsonSaveDataBase::ReadJson(std::string_view typeFullName,
                                                      const std::string& entryKey) {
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
    // The defaults will be saved over it: keep the player's bytes first, as the settings keep a
    // corrupt settings file (they may load under the key they were written with).
    std::string kept, failure;
    if (KeepAside(typeFullName, entryKey, kept, failure))
        Engine::Log::Warningf("{}: the unreadable entry is kept in {}", typeFullName, kept);
    else
        Engine::Log::Errorf("Load Error: {}: the unreadable entry could not be kept ({})", typeFullName,
                            failure);
    // Not flushed: the next successful save replaces it on storage anyway.
    PersistentSettings::DeleteKey(entryKey);
}

bool JsonSaveDataBase::KeepAside(std::string_view typeFullName, const std::string& entryKey,
                                 std::string& kept, std::string& failure) {
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    const std::string base = PersistentSettings::FilePath() + "." + std::string(typeFullName);
    auto taken = [&](const std::string& name) {
        Engine::FileInfo info;
        return !fs.GetInfo(name, info);
    };
    kept = base + ".unreadable";
    for (int i = 1; taken(kept); ++i) {
        if (i == 1000) {
            failure = "1000 earlier copies are in the way";
            return false;
        }
        kept = base + "." + std::to_string(i) + ".unreadable";
    }
    // In the settings file's own form, so that it can be put back by hand.
    const nlohmann::json entry = {{entryKey, PersistentSettings::GetString(entryKey)}};
    std::error_code ec;
    if (!Engine::FileUtil::WriteFileAtomic(kept, entry.dump(1, '\t') + "\n", ec, fs)) {
        failure = ec.message();
        return false;
    }
    return true;
}

bool JsonSaveDataBase::WriteJson(std::string_view typeFullName, const std::string& entryKey,
                                 std::string_view json) {
    std::string cipherKey;
    if (Status key = SaveKey::CipherKey(cipherKey); !key.ok()) {
        // Flushing here could make an unrelated pending change permanent; there is nothing of ours to write.
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, key.context());
        return false;
    }
    std::string stored;
    Status encoded = SaveRecordCodec::Encode(json, cipherKey, stored);
    if (encoded.ok())
        PersistentSettings::SetString(entryKey, stored);
    else
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, encoded.context());
    // Flushed either way, as before: other pending changes still reach storage.
    Status flushed = Flush();
    if (!encoded.ok()) return false;
    if (!flushed.ok()) {
        Engine::Log::Errorf("Save Error: {}: {}", typeFullName, flushed.context());
        return false;
    }
    // Traced once the record would survive a restart (at once, where the flush's sync made it so).
    Engine::FileSystem::Current().WhenDurable([record = std::string(typeFullName)] {
        Engine::Trace::Emit("saveWritten", {{"record", record}});
    });
    return true;
}

void JsonSaveDataBase::RemoveEntry(const std::string& entryKey) {
    PersistentSettings::DeleteKey(entryKey);
    PersistentSettings::Save();
}

}  // namespace Zelk
