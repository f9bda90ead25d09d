#include "lib/foundation/text/InputStringUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace Zelk::Tests {

using Text::InputStringUtility;

struct TypedInput {
    const char* what;
    std::string text;
    std::string cleaned;  // RemovePattern
    bool pictograph;      // CheckPattern
    bool surrogate;       // CheckSurrogate
};

class TypedInputCases : public ::testing::TestWithParam<TypedInput> {};

TEST_P(TypedInputCases, CleansAndChecks) {
    const TypedInput& c = GetParam();
    EXPECT_EQ(InputStringUtility::RemovePattern(c.text), c.cleaned);
    EXPECT_EQ(InputStringUtility::CheckPattern(c.text), c.pictograph);
    EXPECT_EQ(InputStringUtility::CheckSurrogate(c.text), c.surrogate);
    // The cleaned text is checked again, so a row fails if its expected result still holds
    // something either check would find.
    EXPECT_FALSE(InputStringUtility::CheckPattern(c.cleaned)) << "nothing left to find";
    EXPECT_FALSE(InputStringUtility::CheckSurrogate(c.cleaned));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedInputCases,
    ::testing::Values(
        TypedInput{"plain", "Plume 1", "Plume 1", false, false},
        TypedInput{"Japanese stays", "ステージ１", "ステージ１", false, false},
        TypedInput{"snowman and emoji", "a\u2603b\U0001F600c", "abc", true, true},
        TypedInput{"range ends", "\u2600\u27BF\u25FF\u27C0", "\u25FF\u27C0", true, false},
        TypedInput{"every block past the basic plane", "\U0001F1EF\U0001F40D\U0001F680\U0001F9E1\U0001FA80",
                   "", true, true},
        TypedInput{"a past-plane letter is no pictograph but goes", "x\U00020BB7y", "xy", false, true},
        TypedInput{"ornamental dingbats are outside the pattern", "\U0001F650", "", false, true},
        TypedInput{"stray continuation and bad lead bytes",
                   "a\x80\xFF"
                   "b\xC0\xAF",
                   "ab", false, false},
        TypedInput{"cut-off sequence at the end", "ok\xE3\x81", "ok", false, false},
        TypedInput{"overlong and past U+10FFFF", "\xE0\x80\xAFz\xF4\x90\x80\x80", "z", false, false},
        TypedInput{"encoded surrogates", "s\xED\xA0\xBD\xED\xB8\x80t", "st", false, true},
        TypedInput{"empty", "", "", false, false}));

TEST(InputStringUtility, CheckTagLooksForAClosedBracketOnTheSameLine) {
    struct Case {
        const char* text;
        bool tag;
    } cases[] = {{"<b>", true}, {"x<a", false},      {"a > b < c", false}, {"1 < 2 > 0", true},
                 {"<>", true},  {"<line\n>", false}, {"<\n<b>", true},     {"", false}};
    for (const Case& c : cases) EXPECT_EQ(InputStringUtility::CheckTag(c.text), c.tag) << c.text;
}

TEST(InputStringUtility, ToPascalCapitalisesWordStartsAndDropsSeparators) {
    struct Case {
        const char* text;
        const char* pascal;
    } cases[] = {{"user_name/first", "UserNameFirst"},
                 {"hello World", "HelloWorld"},
                 {"already Pascal", "AlreadyPascal"},
                 {"x2y 3d", "X2y3d"},
                 {"__a//b", "AB"},
                 {"ünder score", "ünderScore"},
                 {"日本_text", "日本Text"},
                 // Past the basic plane a character ends a word, whatever it is.
                 {"😀abc", "😀Abc"},
                 {"a😀b 𝐀c", "A😀B𝐀C"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(InputStringUtility::ToPascal(c.text), c.pascal) << c.text;
}

// Five bytes need one "=" to fill the last group of four; the two kanji make six bytes and need
// none.
TEST(InputStringUtility, EncodeStringIsBase64OfTheUtf8Bytes) {
    EXPECT_EQ(InputStringUtility::EncodeString("Plume"), "UGx1bWU=");
    EXPECT_EQ(InputStringUtility::EncodeString("日本"), "5pel5pys");
    EXPECT_EQ(InputStringUtility::EncodeString(""), "");
}

// Equal addresses show that both calls return the same string. "]|[" can only come from the joint
// before the last alternative, the one that starts with a bracket.
TEST(InputStringUtility, RegexJoinsTheFiveAlternatives) {
    ASSERT_EQ(InputStringUtility::pattern().size(), 5u);
    EXPECT_EQ(&InputStringUtility::regex(), &InputStringUtility::regex()) << "built once";
    EXPECT_EQ(InputStringUtility::regex().back(), ']');
    EXPECT_NE(InputStringUtility::regex().find("]|["), std::string::npos);
}

}  // namespace Zelk::Tests
