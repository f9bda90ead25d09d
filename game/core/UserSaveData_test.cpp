/*
 * Checks the saved stage from two sides: through Load and Save, and by reading or planting the raw
 * settings entry. A planted record must be encrypted under the key that Load will use, or it would
 * test the unreadable case instead. The fixture's errors list and a log listener tell a silent
 * result from a reported one.
 */
#include "game/core/UserSaveData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/save/SaveRecordCodec.h"
#include "lib/foundation/save/SaveTestEnvironment.h"

namespace Plume {
namespace {

using Engine::PersistentSettings;

const char* EntryKey = "UGx1bWUuVXNlclNhdmVEYXRh";  // Base64 of "Plume.UserSaveData"

// Adds nothing to its base, which supplies Restart() and the errors list; it only gives these
// tests their own suite name.
class UserSaveDataTest : public Zelk::Testing::SaveTestEnvironment {};

TEST_F(UserSaveDataTest, StartsAtStageOneAndSetsWhatItIsGiven) {
    UserSaveData data;
    EXPECT_EQ(data.StageID(), 1);
    // 0 and -3 lie below the first stage and 2147483647 is one above MaxStageID. All must come
    // back unchanged, because clamping belongs to reading a record and not to the setter.
    for (int stage : {11, 0, -3, 2147483647}) {
        data.SetStageID(stage);
        EXPECT_EQ(data.StageID(), stage);
    }
    data.SetDefault();
    EXPECT_EQ(data.StageID(), 1);
}

TEST_F(UserSaveDataTest, ProgressIsStoredUnderItsTypeNameAndSurvivesARestart) {
    EXPECT_FALSE(UserSaveData::IsExist());
    EXPECT_EQ(UserSaveData::Load().StageID(), 1);

    UserSaveData data = UserSaveData::Load();
    data.SetStageID(11);
    ASSERT_TRUE(data.Save());
    ASSERT_TRUE(PersistentSettings::HasKey(EntryKey));

    // One integer member, encrypted under the configured key.
    std::string text;
    ASSERT_TRUE(Zelk::SaveRecordCodec::Decode(PersistentSettings::GetString(EntryKey),
                                              Zelk::Testing::TestSaveKey.substr(0, 16), text)
                    .ok());
    auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_object());
    // The member's name is not checked here; the range test below depends on it, as it writes
    // "stageID" itself.
    ASSERT_EQ(json.size(), 1u);
    EXPECT_TRUE(json.begin()->is_number_integer());
    EXPECT_EQ(json.begin()->get<int>(), 11);

    Restart();
    EXPECT_TRUE(UserSaveData::IsExist());
    EXPECT_EQ(UserSaveData::Load().StageID(), 11);
    EXPECT_TRUE(errors.empty());
}

TEST_F(UserSaveDataTest, UnreadableProgressFallsBackToStageOne) {
    PersistentSettings::SetString(EntryKey, "AAAA");
    EXPECT_EQ(UserSaveData::Load().StageID(), 1);
    EXPECT_FALSE(UserSaveData::IsExist());
    // Load and IsExist together may report the bad entry only once.
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and leaves the rest of the message free.
    EXPECT_EQ(errors[0].rfind("Load Error: Plume.UserSaveData: ", 0), 0u) << errors[0];
}

// A stored stage outside 1 .. 2^31-2 (hand-edited, or from another build) is read as the nearest
// valid one, with a warning; never wrapped, and one more still fits in an int.
TEST_F(UserSaveDataTest, SavedStagesOutsideTheRangeReadAsTheNearestValidOne) {
    // The rows reach each numeric branch of Serialize. 18446744073709551615 fits only the unsigned
    // one and would wrap to -1 as a signed 64-bit value; -5 takes the signed one; 7.0 is a float
    // but whole, so it is accepted without a warning.
    struct Case {
        const char* stored;
        int stage;
        bool warned;
    } cases[] = {
        {"2147483646", 2147483646, false},
        {"2147483647", 2147483646, true},
        {"99999999999", 2147483646, true},
        {"18446744073709551615", 2147483646, true},
        {"-5", 1, true},
        {"0", 1, true},
        {"7.0", 7, false},
        {"100000000000.0", 2147483646, true},
        {"-9223372036854775808", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<std::string> warnings;
        const int listener = Engine::Log::AddListener([&](Engine::LogLevel level, std::string_view m) {
            if (level == Engine::LogLevel::Warning) warnings.emplace_back(m);
        });
        std::string stored;
        ASSERT_TRUE(Zelk::SaveRecordCodec::Encode(std::string("{\"stageID\":") + c.stored + "}",
                                                  Zelk::Testing::TestSaveKey.substr(0, 16), stored)
                        .ok());
        PersistentSettings::SetString(EntryKey, stored);
        EXPECT_EQ(UserSaveData::Load().StageID(), c.stage);
        Engine::Log::RemoveListener(listener);
        // Stops the test when a warning is missing, so that warnings[0] below is not read from an
        // empty vector.
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(warnings[0], std::string("Plume.UserSaveData: the saved stage ") + c.stored +
                                       " is outside 1 to 2147483646; playing from stage " +
                                       std::to_string(c.stage));
        }
    }
    EXPECT_TRUE(errors.empty());
}

// An entry made outside our code (openssl, by fuzz/corpus/make_save_record_corpus.py) loads.
TEST_F(UserSaveDataTest, ReadsAnEntryEncryptedByAnotherAesImplementation) {
    const char* source = std::getenv("PLUME_SOURCE_DIR");
    // The sample is read from the source tree, so the test needs this variable in its environment.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/corpus/save_record/valid_stage5", std::ios::binary);
    ASSERT_TRUE(in);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The sample was encrypted under this key, so the provider must be in place before Load.
    Zelk::SaveKey::SetProvider([] { return std::string("PlumeFuzzKey0123"); });
    PersistentSettings::SetString(EntryKey, stored);
    EXPECT_EQ(UserSaveData::Load().StageID(), 5);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Plume
