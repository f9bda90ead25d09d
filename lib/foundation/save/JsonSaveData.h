#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Serialize.h"

namespace Zelk {

// The untyped half of JsonSaveData: one settings entry per record type, encrypted under SaveKey.
// Main thread only (the settings store is).
class JsonSaveDataBase {
public:
    // Length of the IV in front of the stored cipher text, in bytes.
    static constexpr int BlockByteSize = 16;

protected:
    // Base64 of the UTF-8 type name.
    static std::string EntryKeyFor(std::string_view typeFullName);
    static bool HasEntry(const std::string& entryKey);
    // The stored JSON text. nullopt when there is no (or an empty) entry; when no usable key is
    // configured (logged, entry kept); when the entry cannot be decrypted (logged, entry removed
    // from memory, not flushed).
    static std::optional<std::string> ReadJson(std::string_view typeFullName, const std::string& entryKey);
    // An entry that cannot be read as the record: logged, copied aside next to the settings file
    // (SETTINGS.TYPE.unreadable, numbered when taken; the copy's path is logged) and removed, not flushed.
    static void DiscardDamaged(std::string_view typeFullName, const std::string& entryKey,
                               std::string_view why);
    // Encrypts, stores and flushes; true when the entry is on storage. Without a usable key nothing
    // is written or flushed; any other failure keeps the old entry and still flushes.
    static bool WriteJson(std::string_view typeFullName, const std::string& entryKey, std::string_view json);
    static void RemoveEntry(const std::string& entryKey);

private:
    static bool KeepAside(std::string_view typeFullName, const std::string& entryKey, std::string& kept,
                          std::string& failure);
};

// Base of small encrypted records kept across runs in the persistent settings. T derives from
// JsonSaveData<T>, is default-constructible with its defaults, has `void Serialize(Engine::Archive&)`
// and declares `static constexpr const char* TypeFullName` (dotted, e.g. "Plume.UserSaveData"), whose
// Base64 is the entry key. Failures are logged ("Load Error: {type}: {why}", "Save Error: ...") and
// never thrown. Main thread only.
template <typename T>
class JsonSaveData : public JsonSaveDataBase {
public:
    // True when the settings hold an entry for T, whatever its content.
    static bool IsExist() { return HasEntry(SaveDataKey()); }

    // The stored record, or a new default one (not saved) when there is none or it is unreadable.
    static T Load() {
        if (std::optional<std::string> json = ReadJson(T::TypeFullName, SaveDataKey())) {
            T record;
            std::string error;
            if (Engine::JsonUtility::FromJsonOverwrite(*json, record, &error)) return record;
            DiscardDamaged(T::TypeFullName, SaveDataKey(), error);
        }
        return T{};
    }

    // Replaces the entry with this record and flushes the settings; true when it reached storage.
    bool Save() {
        return WriteJson(T::TypeFullName, SaveDataKey(), Engine::JsonUtility::ToJson(static_cast<T&>(*this)));
    }

    // Removes the entry and flushes the settings.
    void Delete() { RemoveEntry(SaveDataKey()); }

protected:
    static const std::string& SaveDataKey() {
        static const std::string key = EntryKeyFor(T::TypeFullName);
        return key;
    }
};

}  // namespace Zelk
