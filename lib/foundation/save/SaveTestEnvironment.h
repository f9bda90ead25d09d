#pragma once
// Test-only: a private settings file, a test save key and the engine's error lines, per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/save/SaveKey.h"

namespace Zelk::Testing {

inline const std::string TestSaveKey = "PlumeTestKey0123-not-used-past-16";

class SaveTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("plume-save-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "settings.json").string();
        Engine::PersistentSettings::Reset(file);
        SaveKey::SetProvider([] { return TestSaveKey; });
        listener = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view line) {
            if (level == Engine::LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        Engine::Log::RemoveListener(listener);
        SaveKey::SetProvider(nullptr);
        Engine::PersistentSettings::Reset();
        std::filesystem::remove_all(dir);
    }
    // Forgets the in-memory settings, as a restart of the app does.
    void Restart() { Engine::PersistentSettings::Reset(file); }

    std::filesystem::path dir;
    std::string file;
    std::vector<std::string> errors;
    int listener = 0;
};

}  // namespace Zelk::Testing
