#include "lib/foundation/text/TextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "lib/diagnostics/DiagnosticsTestSupport.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/text/TextConfig.h"
#include "lib/foundation/text/TextHelper.h"
#include "lib/foundation/text/TextList.h"

namespace Zelk::Tests {

using Text::TextList;
using Text::TextManager;

enum class ShippedText { Title = 0, StageClear = 1, Retry = 2 };
// Negative and Far miss the three texts of Table.json on either side; the other two are valid
// positions.
enum class Position { Negative = -1, First = 0, Second = 1, Far = 7 };

// Leaves the configuration pointing at Table.json. Empty.json is only written, so a test that
// wants it must load it and hand it to SetTextData.
class TextTableTest : public DebugLogTest {
protected:
    TextTableTest() {
        // The order of the entries matters: "a" comes first with index 1 and later with index 0,
        // so taking the last match would give "first" instead of "second".
        h.WriteAsset("data/text/Table.json", R"({"type":"Zelk.Text.TextList","fields":{
            "textList":["first","second","三番目"],
            "indexer":[{"name":"a","index":1},{"name":"jp","index":2},{"name":"a","index":0},
                       {"name":"broken","index":9},{"name":"negative","index":-1}]}})");
        h.WriteAsset("data/text/Empty.json", R"({"type":"Zelk.Text.TextList","fields":{}})");
        WriteConfig("data/text/Table.json");
    }
    void WriteConfig(const std::string& list) const {
        h.WriteAsset("resources/Zelk.Text.Config.json",
                     R"({"type":"Zelk.Text.TextConfig","fields":{"localTextList":{"asset":")" + list +
                         R"("},"language":"ja"}})");
    }
    // The debug log's lines since the last call.
    std::vector<std::string> TakeLog() {
        auto& log = ZelkDebug::BasicLogObject();
        std::vector<std::string> lines(log.Logs().begin(), log.Logs().end());
        log.Clear();
        return lines;
    }
};

TEST_F(TextTableTest, LooksUpByNameAndByEnumerationValue) {
    struct Case {
        std::string name;
        std::string text;
        const char* logged;  // null: nothing; else the start of the one line
    } cases[] = {
        {"a", "second", nullptr},  // the first entry of that name wins
        {"jp", "三番目", nullptr},
        {"missing", "first", "<color=yellow>TextManager: no text is named 'missing'"},
        {"A", "first", "<color=yellow>"},  // ordinal: case matters
        {"broken", "", "<color=red>TextManager: broken points at text 9, outside the table of 3"},
        {"negative", "", "<color=red>TextManager: negative points at text -1"},
    };
    // Drops any lines logged during setup, so the first case counts only its own.
    TakeLog();
    for (const Case& c : cases) {
        EXPECT_EQ(TextManager::Get(c.name), c.text) << c.name;
        auto lines = TakeLog();
        if (!c.logged) {
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            // With start position 0, rfind can match only at the beginning, so this is a prefix
            // test and the rest of the line stays unchecked.
            EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
        }
    }
    EXPECT_EQ(TextManager::Get(Position::First), "first");
    EXPECT_EQ(TextManager::Get(Position::Second), "second");
    EXPECT_TRUE(TakeLog().empty());
    for (Position outside : {Position::Negative, Position::Far}) {
        EXPECT_EQ(TextManager::Get(outside), "");
        EXPECT_EQ(TakeLog().size(), 1u);
    }
}

TEST_F(TextTableTest, EmptyTableGivesEmptyTextForAnyName) {
    auto* empty = Engine::AssetDatabase::LoadAsset("data/text/Empty.json");
    // If the asset were not a TextList the cast would give null, the configured table would be
    // used, and the empty-text expectation below would fail.
    TextManager::SetTextData(dynamic_cast<TextList*>(empty));
    TakeLog();
    EXPECT_EQ(TextManager::Get("anything"), "");
    EXPECT_EQ(TakeLog().size(), 2u) << "the warning for the name, the error for the missing first text";
    EXPECT_EQ(TextManager::Get(Position::First), "");
    TextManager::SetTextData(nullptr);
    EXPECT_EQ(TextManager::Get("jp"), "三番目") << "back to the configured table";
}

TEST(TextTableMissing, EveryCallLogsTheMessageAndGivesEmptyText) {
    for (const char* config : {"data/text/Nothing.json", ""}) {
        Engine::Testing::EngineHarness h;
        h.WriteAsset("resources/Zelk.Basic.Config.json",
                     R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true}})");
        if (*config) {
            h.WriteAsset(
                "resources/Zelk.Text.Config.json",
                std::string(R"({"type":"Zelk.Text.TextConfig","fields":{"localTextList":{"asset":")") +
                    config + R"("}}})");
        }
        auto& log = ZelkDebug::BasicLogObject();
        log.Clear();
        EXPECT_EQ(TextManager::Get("Title"), "");
        EXPECT_EQ(TextManager::Get(ShippedText::Title), "");
        const std::string expected = std::string("<color=red>") + TextManager::NotFoundMessage + "</color>";
        EXPECT_EQ(std::vector<std::string>(log.Logs().begin(), log.Logs().end()),
                  (std::vector<std::string>{expected, expected}))
            << config;
    }
}

TEST_F(TextTableTest, LabelTakesItsTextWhenItsObjectFirstBecomesActive) {
    auto* go = Engine::GameObject::Create("Label");
    go->SetActive(false);
    auto* label = go->AddComponent<Engine::UI::Text>();
    // The helper is added while the object is inactive, which leaves time to set the name before
    // activation fills the label.
    go->AddComponent<Text::TextHelper>()->textName = "jp";
    EXPECT_EQ(label->text, "");
    go->SetActive(true);
    EXPECT_EQ(label->text, "三番目");
}

TEST(ShippedTextTable, HoldsJapaneseTextsByNameAndPosition) {
    Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
    Text::TextConfig* config = Text::TextConfig::Instance();
    ASSERT_NE(config, nullptr);
    ASSERT_NE(config->LocalTextList(), nullptr);
    EXPECT_EQ(config->Language(), "ja");
    EXPECT_EQ(TextManager::Get("StageClear"), "ステージクリア！");
    EXPECT_EQ(TextManager::Get(ShippedText::Retry), "もう一度");
    // An entry pointing outside the texts, or at an empty one, would give "" and fail here under
    // its name.
    for (const auto& entry : config->LocalTextList()->Indexer())
        EXPECT_FALSE(TextManager::Get(entry.name).empty()) << entry.name;
}

}  // namespace Zelk::Tests
