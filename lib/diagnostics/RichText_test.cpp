/*
 * Pins the markup rules of RichText through its three static functions, comparing whole ParseLines
 * results as lists of lines, each line a list of runs with an optional colour.
 */
#include "lib/diagnostics/RichText.h"

#include <gtest/gtest.h>

namespace Zelk {
namespace {

using Lines = std::vector<std::vector<RichTextRun>>;
const Engine::Color Red{1, 0, 0, 1};
const Engine::Color Yellow{1, 1, 0, 1};

TEST(RichTextTest, ColourTagsBecomeColouredRuns) {
    EXPECT_EQ(RichText::ParseLines("plain"), (Lines{{{"plain", std::nullopt}}}));
    EXPECT_EQ(RichText::ParseLines("a<color=yellow>warn</color>b"),
              (Lines{{{"a", std::nullopt}, {"warn", Yellow}, {"b", std::nullopt}}}));
    EXPECT_EQ(RichText::ParseLines("<color=red>x\ny</color>\nz"),
              (Lines{{{"x", Red}}, {{"y", Red}}, {{"z", std::nullopt}}}));
    EXPECT_EQ(RichText::ParseLines("<color=#FF0000>a<color=yellow>b</color>c</color>"),
              (Lines{{{"a", Red}, {"b", Yellow}, {"c", Red}}}));
    // Dropped tags leave no run boundary either: the text around them joins into one
    // default-colour run.
    EXPECT_EQ(RichText::ParseLines("<b>bold</b> <size=20>big</size>"), (Lines{{{"bold big", std::nullopt}}}));
    // Empty text still yields one line, which has no runs.
    EXPECT_EQ(RichText::ParseLines(""), (Lines{{}}));
}

TEST(RichTextTest, WhatIsNotMarkupStaysText) {
    // Each text must come back unchanged, for example an unknown colour name, a close with no
    // open, or five hex digits instead of six or eight.
    struct Case {
        const char* text;
    } cases[] = {{"a < b > c"}, {"<color=nosuch>x"}, {"</color>"}, {"<color=#12345>x"}, {"x <b"}, {"<tag>"}};
    for (const Case& c : cases) EXPECT_EQ(RichText::StripTags(c.text), c.text) << c.text;
    EXPECT_EQ(RichText::StripTags("<color=red>unclosed"), "unclosed");
}

TEST(RichTextTest, ColourValues) {
    EXPECT_EQ(RichText::ParseColor("YELLOW"), Yellow);
    EXPECT_EQ(RichText::ParseColor("#ff000080"), (Engine::Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(RichText::ParseColor("#gg0000"), std::nullopt);
    EXPECT_EQ(RichText::ParseColor(""), std::nullopt);
}

}  // namespace
}  // namespace Zelk
