/*
 * Drives the debug menu through a booted engine: a copy of the shipped panel template is edited to
 * use the library's menu class and shown, then rows are worked through their widgets as a user
 * would. The lambdas given to the rows stand for game variables, so checking a captured variable
 * checks what the setter was told. Typed text and slider moves reach the setter at the row's next
 * poll, so the tests step a frame between acting and checking, while a reset reaches it at once.
 * Trace lines captured from before the boot confirm what the menu reported.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "lib/diagnostics/DebugMenuBase.h"
#include "lib/diagnostics/DiagnosticsTestSupport.h"

namespace Zelk::Tests {

// The shipped panel template, with the library's own menu class in place of the game's and
// without the platform's safe-area panel (not part of the library).
std::string PanelTemplate() {
    std::ifstream in(Engine::Testing::EngineHarness::ShippedAssets() + "/resources/DebugMenu.json");
    // A template that can't be opened or parsed throws here, so the fixture fails while it is
    // being constructed and not later with a half-built menu.
    nlohmann::json doc = nlohmann::json::parse(in);
    // Held in a std::function captured by reference so that the lambda can call itself for nested
    // children.
    std::function<void(nlohmann::json&)> edit = [&](nlohmann::json& object) {
        // On an object without components, operator[] inserts a null, which iterates as empty, so
        // the loop below does nothing.
        auto& components = object["components"];
        for (auto it = components.begin(); it != components.end();) {
            if ((*it)["type"] == "Plume.DebugMenu") (*it)["type"] = "Zelk.DebugMenuBase";
            // erase returns the iterator to the element after the removed one, so only the other
            // branch advances. With [A, Sdk.SafeAreaCanvas, B] the second pass erases and lands on
            // B, which is still visited.
            it = (*it)["type"] == "Sdk.SafeAreaCanvas" ? components.erase(it) : it + 1;
        }
        // Asked with contains because operator[] would add a null "children" to each leaf of the
        // dumped template.
        if (object.contains("children"))
            for (auto& child : object["children"]) edit(child);
    };
    edit(doc["object"]);
    return doc.dump();
}

class DebugMenuTest : public DebugLogTest {
protected:
    // The base class has already made the harness, so the assets can be written here, before Open
    // boots the engine on them. Capturing starts before the boot too, so the first "opened" line
    // is not missed.
    DebugMenuTest() {
        h.WriteAsset("resources/Menu.json", PanelTemplate());
        h.WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        h.WriteAsset("scenes/Empty.json", R"({"objects": []})");
        Engine::Trace::CaptureBegin();
    }
    ~DebugMenuTest() override {
        Engine::Trace::CaptureEnd();
        // The time scale is global and one test sets it to 0. Restoring it here also covers a test
        // that an ASSERT ends early, so later tests don't run paused.
        Engine::Time::setTimeScale(1);
    }
    DebugMenuBase* Open() {
        h.Boot();
        DebugMenuBase* menu = DebugMenuBase::Show("Menu");
        // EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // The debugMenu trace lines, as "what key".
    static std::vector<std::string> MenuTrace() {
        // Other events may be captured between the menu's own, so lines are picked by event name
        // and keep their order.
        std::vector<std::string> out;
        for (const auto& e : Engine::Trace::Captured())
            if (e["event"] == "debugMenu")
                out.push_back(e["what"].get<std::string>() + " " + e["key"].get<std::string>());
        return out;
    }
    // Deactivating the field ends the edit, and that is when the row reads the text. Text that is
    // no value is put back at once, while a good value waits for the next poll, so callers step a
    // frame before checking the setter.
    static void Type(Engine::UI::InputField* field, const std::string& text) {
        field->ActivateInputField();
        field->SetText(text);
        field->DeactivateInputField();
    }
    // Top edge of a row, screen pixels.
    static float Top(Engine::Component* row) {
        // Without a forced layout the rectangle could still be the one from before rows were added
        // or folded. The y axis points up here, so a row further down the panel has a smaller top.
        Engine::UI::Canvas::ForceUpdateCanvases();
        return row->GetComponent<Engine::UI::RectTransform>()->ScreenRect().yMax();
    }
};

TEST_F(DebugMenuTest, ShowMakesTheMenuOnceAndTracesOpenAndClose) {
    DebugMenuBase* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShown());
    menu->Hide();
    EXPECT_EQ(DebugMenuBase::Show("Menu"), menu) << "later calls only reactivate it";
    EXPECT_TRUE(menu->gameObject()->activeSelf());
    EXPECT_EQ(MenuTrace(), (std::vector<std::string>{"opened Menu", "closed Menu", "opened Menu"}));
    h.Step();
    menu->closeButton->Click();
    EXPECT_FALSE(menu->IsShown());
}

TEST_F(DebugMenuTest, MissingTemplateIsAnErrorAndMakesNothing) {
    h.Boot();
    // The count is kept and compared as a difference, so errors logged during the boot don't
    // matter.
    const int errors = Engine::Log::ErrorCount();
    EXPECT_EQ(DebugMenuBase::Show("NoSuchMenu"), nullptr);
    EXPECT_EQ(Engine::Log::ErrorCount(), errors + 1);
    EXPECT_EQ(DebugMenuBase::Instance(), nullptr);
}

TEST_F(DebugMenuTest, GroupsHoldTheirRowsAndFoldWithoutLeavingGaps) {
    DebugMenuBase* menu = Open();
    int a = 1, b = 2;
    const std::string first = menu->AddGroup("First");
    auto* rowA = menu->AddIntContent(
        first, "A", [&] { return a; }, [&](int v) { a = v; }, 0, 10);
    auto* rowB = menu->AddIntContent(
        first, "B", [&] { return b; }, [&](int v) { b = v; }, 0, 10);
    const std::string second = menu->AddGroup("Second");
    ASSERT_TRUE(rowA && rowB);
    EXPECT_EQ(menu->Header(first)->label->text, "\u25A0First");
    EXPECT_EQ(rowA->label->text, "  A");
    h.Step();
    // Both tops are taken while the group is open. Folding must bring the second header up to the
    // first row's place, and unfolding must put it back exactly.
    const float firstRowTop = Top(rowA);
    const float secondHeaderTop = Top(menu->Header(second));
    EXPECT_LT(secondHeaderTop, Top(rowB));

    menu->Header(first)->button->Click();
    h.Step();
    EXPECT_FALSE(rowA->gameObject()->activeSelf());
    EXPECT_FALSE(rowB->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Top(menu->Header(second)), firstRowTop) << "folded rows leave no gap";
    menu->Header(first)->button->Click();
    h.Step();
    EXPECT_TRUE(rowA->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Top(menu->Header(second)), secondHeaderTop);

    // Hidden by hand, the first row decides: the group shows as a whole.
    rowA->gameObject()->SetActive(false);
    // Row A is hidden and row B still shown. A click that flipped each row by itself would hide B,
    // so B staying visible shows that one decision is taken for the group.
    menu->Header(first)->button->Click();
    EXPECT_TRUE(rowA->gameObject()->activeSelf());
    EXPECT_TRUE(rowB->gameObject()->activeSelf());
    menu->Header(second)->button->Click();  // an empty group: nothing to do
}

TEST_F(DebugMenuTest, RowsStartFoldedWhenTheMenuSaysSo) {
    DebugMenuBase* menu = Open();
    // Set before the row is added, because the row takes its starting state from it when it is
    // made.
    menu->isContentExpand = false;
    const std::string key = menu->AddGroup("G");
    bool on = false;
    auto* row = menu->AddBoolContent(
        key, "On", [&] { return on; }, [&](bool v) { on = v; });
    EXPECT_FALSE(row->gameObject()->activeSelf());
    menu->Header(key)->button->Click();
    EXPECT_TRUE(row->gameObject()->activeSelf());
}

TEST_F(DebugMenuTest, DuplicateGroupsAndUnknownKeysAreLoggedAndAddNothing) {
    DebugMenuBase* menu = Open();
    menu->AddGroup("G");
    const int warnings = Engine::Log::WarningCount();
    // A duplicate returns the same key, so a caller can go on adding rows to the existing group.
    EXPECT_EQ(menu->AddGroup("G"), "G");
    int clicks = 0;
    EXPECT_EQ(menu->AddButtonContent("Nope", "x", [&] { ++clicks; }), nullptr);
    EXPECT_EQ(menu->AddFloatContent(
                  "Nope", "x", [] { return 1.0f; }, [](float) {}, 0, 1),
              nullptr);
    // One warning each for the second "G", the button and the float row, counted from after the
    // first AddGroup.
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 3);
    ASSERT_EQ(menu->Groups().size(), 1u);
    EXPECT_TRUE(menu->Groups()[0].second.empty());
    EXPECT_EQ(menu->scrollRect->content->transform()->Children().size(), 1u) << "one header, no rows";
}

TEST_F(DebugMenuTest, IntegerRowKeepsItsValueInRangeAndRestoresBadText) {
    DebugMenuBase* menu = Open();
    std::vector<int> set;
    const std::string key = menu->AddGroup("G");
    // The getter keeps answering 150, yet the values typed below stay, so after the start the row
    // follows its own value and not the getter. The starting 150 also widens the range from 0..100
    // to 0..150.
    auto* row = menu->AddIntContent(
        key, "Level", [] { return 150; }, [&](int v) { set.push_back(v); }, 0, 100);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slider->minValue, 0);
    EXPECT_EQ(row->slider->maxValue, 150) << "the range always holds the starting value";
    EXPECT_TRUE(row->slider->wholeNumbers);
    EXPECT_EQ(row->inputField->text(), "150");
    EXPECT_EQ(set, (std::vector<int>{150})) << "the first value is pushed at once";

    Type(row->inputField.get(), "abc");
    EXPECT_EQ(row->inputField->text(), "150");
    // Blanks around the number are accepted.
    Type(row->inputField.get(), " 7 ");
    EXPECT_EQ(set.size(), 1u) << "the setter hears at the next poll";
    h.Step();
    EXPECT_EQ(set.back(), 7);
    EXPECT_EQ(row->slider->value(), 7);
    EXPECT_EQ(row->inputField->text(), "7");
    // The entries run in order on one row: 500 is clamped to 150, -3 to 0, and a leading plus is
    // read as 12. The last three are no int (a fraction, a number too large, nothing), so the row
    // keeps that 12.
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, int>>{
             {"500", 150}, {"-3", 0}, {"+12", 12}, {"1.5", 12}, {"99999999999", 12}, {"", 12}}) {
        Type(row->inputField.get(), typed);
        h.Step();
        EXPECT_EQ(row->currentValue, kept) << typed;
        EXPECT_EQ(row->inputField->text(), std::to_string(kept)) << typed;
    }
    // The setter hears changes only, so the three rejected texts add no entries after 12.
    EXPECT_EQ(set, (std::vector<int>{150, 7, 150, 0, 12}))
        << "the setter never sees a value outside the range";
    // A move of the slider takes the same way as typed text: it is heard at the next poll.
    row->slider->SetValue(42.0f);
    h.Step();
    EXPECT_EQ(set.back(), 42);
    EXPECT_EQ(MenuTrace().back(), "changed G/Level");
}

TEST_F(DebugMenuTest, IntegerRowsClampInIntegersWhateverTheFloatSliderHolds) {
    DebugMenuBase* menu = Open();
    constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
    const std::string key = menu->AddGroup("G");
    struct Row {
        int start, min, max;
        std::vector<std::pair<std::string, int>> typed;  // text, value it gives
    } rows[] = {
        // Up to the largest int: a float maximum cast back once gave -2147483648 for everything.
        {0, 0, Max, {{"7", 7}, {"2147483647", Max}, {"2147483000", 2147483000}, {"-1", 0}}},
        {0, Min, 0, {{"-2147483648", Min}, {"-2147483000", -2147483000}, {"5", 0}}},
        // Above 2^24 a float cannot hold every integer: the value still goes through exactly.
        {16777217, 0, 100000000, {{"16777219", 16777219}, {"99999999", 99999999}, {"100000001", 100000000}}},
        // Ends the wrong way round: the range from the smaller of start and minimum to the larger
        // of start and maximum holds the start alone.
        {5, 10, 1, {{"0", 5}, {"20", 5}}},
    };
    std::map<const Row*, std::vector<int>> heard;  // kept while the rows live
    // The rows stay in the menu together, in one group and under one label, so each must keep its
    // own range and exact value.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.start);
        std::vector<int>& set = heard[&r];
        auto* row = menu->AddIntContent(
            key, "Big", [&] { return r.start; }, [&](int v) { set.push_back(v); }, r.min, r.max);
        ASSERT_NE(row, nullptr);
        h.Step();
        // As a float, 16777217 becomes 16777216. Were the slider's rounded value read back at the
        // poll, the setter would hear a second, wrong number.
        EXPECT_EQ(set, std::vector<int>{r.start}) << "the start goes through exactly, once";
        for (const auto& [text, value] : r.typed) {
            Type(row->inputField.get(), text);
            // The second frame gives a rounded slider value the chance to come back: 16777219 sits
            // on the slider as 16777220, and the row must still hold 16777219 after another poll.
            h.Step(2);
            EXPECT_EQ(row->currentValue, value) << text;
            EXPECT_EQ(set.back(), value) << text;
            EXPECT_EQ(row->inputField->text(), std::to_string(value)) << text;
        }
        // The reset goes through the same float slider, so the start must come back exactly here
        // as well.
        row->ResetValue();
        h.Step(2);
        EXPECT_EQ(row->currentValue, r.start);
        EXPECT_EQ(set.back(), r.start);
    }
}

TEST_F(DebugMenuTest, FloatRowShowsFourDecimalsAndRejectsWhatNoSliderHolds) {
    DebugMenuBase* menu = Open();
    float value = 1.5f;
    const std::string key = menu->AddGroup("G");
    auto* row = menu->AddFloatContent(
        key, "Speed", [&] { return value; }, [&](float v) { value = v; }, 1, 10);
    EXPECT_EQ(row->inputField->text(), "1.5000");
    EXPECT_FALSE(row->slider->wholeNumbers);
    Type(row->inputField.get(), "2.25");
    h.Step();
    EXPECT_EQ(value, 2.25f);
    EXPECT_EQ(row->inputField->text(), "2.2500");
    // Some float parsers accept "nan" and "inf", and one that stops at the first odd character
    // would read "1,5" as 1. The row must refuse all four and show its old value.
    for (const char* bad : {"nan", "inf", "two", "1,5"}) {
        Type(row->inputField.get(), bad);
        h.Step();
        EXPECT_EQ(row->inputField->text(), "2.2500") << bad;
    }
    // A number outside 1 to 10 is not refused like the texts above but clamped, here to 10.
    Type(row->inputField.get(), "12.5");
    h.Step();
    EXPECT_EQ(value, 10.0f);
}

TEST_F(DebugMenuTest, ResetPutsEveryValueBackAndItsButtonIsThrottledOnRealTime) {
    DebugMenuBase* menu = Open();
    int level = 3;
    bool on = false;
    int clicks = 0;
    const std::string key = menu->AddGroup("G");
    auto* intRow = menu->AddIntContent(
        key, "Level", [&] { return level; }, [&](int v) { level = v; }, 1, 9);
    auto* boolRow = menu->AddBoolContent(
        key, "On", [&] { return on; }, [&](bool v) { on = v; });
    auto* buttonRow = menu->AddButtonContent(key, "Go", [&] { ++clicks; });
    boolRow->toggle->SetIsOn(true);
    Type(intRow->inputField.get(), "8");
    // The toggle and the typed number are both heard at this poll.
    h.Step();
    EXPECT_TRUE(on);
    EXPECT_EQ(level, 8);
    buttonRow->button->Click();
    buttonRow->button->Click();
    EXPECT_EQ(clicks, 2) << "button rows are not throttled";

    // Paused game: scaled time stands still, the throttle still ends.
    Engine::Time::setTimeScale(0);
    auto resets = [] {
        int n = 0;
        // rfind from position 0 matches only at the start of the line, and the comparison adds 0
        // or 1.
        for (const auto& line : MenuTrace()) n += line.rfind("reset", 0) == 0;
        return n;
    };
    menu->resetButton->Click();
    // Checked without a step: a reset calls the setters at once and doesn't wait for a poll.
    EXPECT_EQ(level, 3);
    EXPECT_FALSE(on);
    // Moves the value away from its default, so that a dropped click (5 stays) can be told from
    // one that works (back to 3).
    Type(intRow->inputField.get(), "5");
    h.Step(10);
    menu->resetButton->Click();  // within 0.5 s: dropped
    EXPECT_EQ(level, 5);
    // Together with the ten frames before, this makes forty since the first reset. At 1/60 s a
    // frame, ten are about 0.17 s and forty about 0.67 s, on either side of the 0.5 s limit.
    h.Step(30);
    menu->resetButton->Click();
    EXPECT_EQ(level, 3);
    // The dropped click leaves no trace line either.
    EXPECT_EQ(resets(), 2);
    EXPECT_EQ(intRow->slider->value(), 3);
    EXPECT_FALSE(boolRow->toggle->isOn());
}

TEST_F(DebugMenuTest, DestroyingTheMenuResetsEveryValue) {
    DebugMenuBase* menu = Open();
    float speed = 2;
    const std::string key = menu->AddGroup("G");
    auto* row = menu->AddFloatContent(
        key, "Speed", [&] { return speed; }, [&](float v) { speed = v; }, 1, 10);
    row->slider->SetValue(9);
    h.Step();
    EXPECT_EQ(speed, 9);
    // The variable outlives the menu, so it shows that the default 2 was handed to the setter
    // while the menu went away.
    Engine::Object::Destroy(menu->gameObject());
    h.Step();
    EXPECT_EQ(speed, 2);
    EXPECT_EQ(DebugMenuBase::Instance(), nullptr);
}

}  // namespace Zelk::Tests
