/*
 * Gives the asset tests a common fixture: two small serializable types and a catalog of files
 * written through the engine harness. Tests load by address and step h to let loads finish, then
 * look at the objects and at the collected errors. The type strings in the JSON must match the
 * names given to ENGINE_TYPE. AddressableLoader outlives a single test, so it is emptied on both
 * sides of each one.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Component.h"
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"
#include "game/assets/AddressableLoader.h"
#include "tests/support/EngineHarness.h"

namespace Plume::Testing {

class StageAsset : public Engine::ScriptableObject {
    ENGINE_TYPE(StageAsset, Engine::ScriptableObject, "PlumeTest.StageAsset")
public:
    // The default differs from the 1 in Stage1.json, so a test can tell a field that was read from
    // one that was not.
    int number = 0;
    void Serialize(Engine::Archive& ar) override { ar.Field("number", number); }
};

class Marker : public Engine::Behaviour {
    ENGINE_TYPE(Marker, Engine::Behaviour, "PlumeTest.Marker")
public:
    // Likewise 0 here against 7 in Crystal.json.
    int value = 0;
    void Serialize(Engine::Archive& ar) override {
        Engine::Behaviour::Serialize(ar);
        ar.Field("value", value);
    }
};

// A fresh engine over a small catalog: a data asset, a template with a Marker, a template without
// one, and an address whose file is missing. Error lines are collected.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteAsset("data/Stage1.json", R"({"type":"PlumeTest.StageAsset","fields":{"number":1}})");
        h.WriteAsset(
            "templates/Crystal.json",
            R"({"object":{"name":"crystal","components":[{"type":"PlumeTest.Marker","fields":{"value":7}}]}})");
        h.WriteAsset("templates/Plain.json", R"({"object":{"name":"plain"}})");
        h.WriteAsset("addressables.json", R"({"Stage/1": "data/Stage1.json",
            "Templates/Crystals/Crystal007": "templates/Crystal.json",
            "Templates/Plain": "templates/Plain.json",
            "Stage/Gone": "data/Missing.json"})");
        // The listener captures this, so TearDown has to remove it before the fixture is
        // destroyed.
        listener = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view line) {
            if (level == Engine::LogLevel::Error) errors.emplace_back(line);
        });
        AddressableLoader::Instance()->ReleaseAll();
    }
    void TearDown() override {
        // Runs while h still exists, since members are destroyed only after TearDown.
        AddressableLoader::Instance()->ReleaseAll();
        Engine::Log::RemoveListener(listener);
    }

    Engine::Testing::EngineHarness h;
    std::vector<std::string> errors;
    int listener = 0;
};

}  // namespace Plume::Testing
