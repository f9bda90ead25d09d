/*
 * Holds the settings as one JSON object in memory and moves it to and from disk as a whole. Every
 * access goes through Load before it touches the object; Load reads the file once and sorts the
 * outcome: missing means start empty, corrupt means move it aside and start empty, unreadable
 * means block Save. Setters refuse what could not be written or read back, so Save's dump meets
 * only text it can encode. Reset drops all of this state, and the next call starts over.
 */
#include "engine/platform/PersistentSettings.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtil.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

struct State {
    std::string path;  // empty until decided
    // Set when Load starts, so a failed read is logged once and not tried again until Reset.
    bool loaded = false;
    // The file exists but could not be read: saving would replace data we never saw.
    bool unreadable = false;
    Json values = Json::object();
};
State s;

const std::string& Path() {
    // Decided once: a later change of the data path has no effect until Reset clears this.
    if (s.path.empty())
        s.path = (std::filesystem::path(Application::persistentDataPath()) / "settings.json").string();
    return s.path;
}

// Keeps the bytes: a file we cannot parse may still be repaired by hand.
void SetAside(const std::string& path, const std::string& why) {
    FileSystem& fs = FileSystem::Current();
    // GetInfo gives an empty error when the name exists. So the first copy becomes
    // settings.json.corrupt and the next settings.json.1.corrupt.
    auto taken = [&](const std::string& name) {
        FileInfo info;
        return !fs.GetInfo(name, info);
    };
    std::string aside = path + ".corrupt";
    for (int i = 1; taken(aside) && i < 1000; ++i) aside = path + "." + std::to_string(i) + ".corrupt";
    std::error_code ec = fs.Rename(path, aside);
    if (ec) {
        Log::Errorf("settings file {} is corrupt ({}) and could not be set aside: {}", path, why,
                    ec.message());
        // The corrupt file still has its name, so Save must not replace it.
        s.unreadable = true;
        return;
    }
    Log::Errorf("settings file {} is corrupt ({}); kept as {}, starting fresh", path, why, aside);
}

void Load() {
    if (s.loaded) return;
    s.loaded = true;
    s.values = Json::object();
    const std::string& path = Path();
    FileUtil::RemoveStaleTemporaries(path);
    std::string bytes;
    std::error_code ec;
    if (!FileUtil::ReadFile(path, bytes, ec)) {
        // A first run: a later save can lose nothing, so unreadable stays false.
        if (ec == std::errc::no_such_file_or_directory) return;
        s.unreadable = true;
        if (ec == std::errc::not_a_directory)
            Log::Errorf("cannot read settings file {}: the data folder {} is not a folder", path,
                        std::filesystem::path(path).parent_path().string());
        else
            Log::Errorf("cannot read settings file {}: {}", path, ec.message());
        return;
    }
    std::string why;
    Json parsed = ParseJson(bytes, &why);
    if (parsed.is_discarded()) return SetAside(path, why);
    // Indexing an array or a string by key would throw in the setters.
    if (!parsed.is_object()) return SetAside(path, "not a JSON object");
    s.values = std::move(parsed);
}

// dump throws on invalid UTF-8. Trying it on each new string here keeps one bad value from making
// a later Save throw.
bool IsValidText(std::string_view text) {
    try {
        (void)Json(std::string(text)).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

bool CanStore(std::string_view key, const char* what) {
    if (IsValidText(key)) return true;
    Log::Errorf("PersistentSettings.{}: the key is not valid UTF-8; nothing stored", what);
    return false;
}

// The pointer leads into s.values: read it before the settings change.
const Json* Find(std::string_view key) {
    Load();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : &*it;
}

}  // namespace

std::string PersistentSettings::GetString(std::string_view key, std::string_view defaultValue) {
    const Json* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

int PersistentSettings::GetInt(std::string_view key, int defaultValue) {
    const Json* v = Find(key);
    // True for signed and unsigned. The parser stores 5 as unsigned and -5 as signed, so each
    // needs its own range check; 4294967296 is above 2147483647 and gives the default.
    if (!v || !v->is_number_integer()) return defaultValue;
    // A hand-edited file may hold a number wider than an int; that is not an int value.
    if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        return u <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(u)
                                                                           : defaultValue;
    }
    auto i = v->get<int64_t>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? static_cast<int>(i)
                                                                                        : defaultValue;
}

float PersistentSettings::GetFloat(std::string_view key, float defaultValue) {
    const Json* v = Find(key);
    // A whole float is written as 3.0 and so comes back as a float; a hand-written 3 is an integer
    // and gives the default.
    return v && v->is_number_float() ? static_cast<float>(v->get<double>()) : defaultValue;
}

void PersistentSettings::SetString(std::string_view key, std::string_view value) {
    if (!CanStore(key, "SetString")) return;
    if (!IsValidText(value)) {
        Log::Errorf("PersistentSettings.SetString({}): the value is not valid UTF-8; nothing stored", key);
        return;
    }
    // Load before the change, or the first read would replace it.
    Load();
    s.values[std::string(key)] = std::string(value);
}

void PersistentSettings::SetInt(std::string_view key, int value) {
    if (!CanStore(key, "SetInt")) return;
    Load();
    s.values[std::string(key)] = value;
}

void PersistentSettings::SetFloat(std::string_view key, float value) {
    if (!CanStore(key, "SetFloat")) return;
    // JSON has no NaN or infinity; writing one would come back as null.
    if (!std::isfinite(value)) {
        Log::Errorf("PersistentSettings.SetFloat({}): {} cannot be stored", key, value);
        return;
    }
    Load();
    s.values[std::string(key)] = static_cast<double>(value);
}

bool PersistentSettings::HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

void PersistentSettings::DeleteKey(std::string_view key) {
    Load();
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
}

void PersistentSettings::DeleteAll() {
    // Without this, a first load after the call would bring the old values back.
    Load();
    s.values = Json::object();
}

bool PersistentSettings::Save() {
    // A Save before any other call must write what the file holds, not an empty object.
    Load();
    const std::string& path = Path();
    if (s.unreadable) {
        Log::Errorf("settings not saved: {} exists but could not be read, and would be lost", path);
        return false;
    }
    std::error_code ec;
    if (!FileUtil::WriteFileAtomic(path, s.values.dump(1, '\t'), ec)) {
        Log::Errorf("cannot save settings to {}: {}", path, ec.message());
        return false;
    }
    return true;
}

std::string PersistentSettings::FilePath() {
    return Path();
}

void PersistentSettings::Reset(std::string path) {
    s = State{};
    s.path = std::move(path);
}

}  // namespace Engine
