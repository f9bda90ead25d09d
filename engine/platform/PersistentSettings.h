#pragma once
#include <string>
#include <string_view>

namespace Engine {

// The app's key-value settings (string, int and float values), one JSON file "settings.json" in
// the persistent-data folder, loaded on first use. Changes live in memory until Save, which
// replaces the file atomically. A value keeps its type: a Get of another type returns the default.
// Main thread only.
class PersistentSettings {
public:
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    // Invalid UTF-8 in a key or string and non-finite floats cannot be stored: logged, nothing changes.
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes every value to the file. A failure is logged and returns false; memory keeps the values.
    static bool Save();

    // The file in use (loads nothing).
    static std::string FilePath();

    // Tests: forget memory and use this file from the next call (empty = the default file).
    static void Reset(std::string path = {});
};

}  // namespace Engine
