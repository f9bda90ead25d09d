#include "game/core/UserSaveData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/save/SaveRecordCodec.h"
#include "lib/foundation/save/SaveTestEnvironment.h"

namespace Plume {
namespace {

using Engine::PersistentSettings;

const char* EntryKey = "UGx1bWUuVXNlclNhdmVEYXRh";  // Base64 of "Plume.UserSaveData"

class UserSaveDataTest : public Zelk::Testing::SaveTestEnvironment {};

TEST_F(UserSaveDataTest, StartsAtStageOneAndSetsWhatItIsGiven) {
    UserSaveData data;
    EXPECT_EQ(data.StageID(), 1);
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
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Load Error: Plume.UserSaveData: ", 0), 0u) << errors[0];
}

// An entry made outside our code (openssl, by fuzz/corpus/make_save_record_corpus.py) loads.
TEST_F(UserSaveDataTest, ReadsAnEntryEncryptedByAnotherAesImplementation) {
    const char* source = std::getenv("PLUME_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/corpus/save_record/valid_stage5", std::ios::binary);
    ASSERT_TRUE(in);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Zelk::SaveKey::SetProvider([] { return std::string("PlumeFuzzKey0123"); });
    PersistentSettings::SetString(EntryKey, stored);
    EXPECT_EQ(UserSaveData::Load().StageID(), 5);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Plume
