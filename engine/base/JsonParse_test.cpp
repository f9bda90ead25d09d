/*
 * Exercises the nesting count, the parser wrapper and the reason strings together, mostly with
 * texts built by Nested. Depth is checked alone first, then as the gate in front of parsing, then
 * the two kinds of parse failure. Expected messages are compared whole where this project writes
 * the wording, and by their beginning where the JSON library does.
 */
#include "engine/base/JsonParse.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// Nested(2) gives "[[1]]" and Nested(0) gives "1". Passing an object opening such as {"a": with
// "}" nests objects instead, so both bracket kinds can be driven to the limit.
std::string Nested(int levels, const char* open = "[", const char* close = "]") {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += "1";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

TEST(JsonParseTest, DepthIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        int depth;
    } cases[] = {
        {"1", 0},
        {"{}", 1},
        {R"({"a":[1,{"b":[]}]})", 4},
        {R"({"a":"[[[{{{"})", 1},
        {R"({"a":"\"[[[", "b":[]})", 2},  // an escaped quote does not end the string
        {R"(["\\", [[]]])", 3},           // an escaped backslash does
        {"]]]][", 1},                     // not JSON, still no negative depth
    };
    // The text is streamed as the failure message because the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(JsonNestingDepth(c.text), c.depth) << c.text;
    EXPECT_EQ(JsonNestingDepth(Nested(100000)), JsonMaxDepth + 1);  // stops counting past the limit
}

TEST(JsonParseTest, TooDeepIsRefusedAtTheLimitNotBefore) {
    std::string error;
    // 256 levels is the last accepted depth. The comparison also shows that passing `error` does
    // not change the parsed value.
    EXPECT_EQ(ParseJson(Nested(JsonMaxDepth), &error), ParseJson(Nested(JsonMaxDepth)));
    EXPECT_FALSE(ParseJson(Nested(JsonMaxDepth), &error).is_discarded());
    const std::string deep = "{\"x\":" + Nested(100000) + "}";  // 200 KB, as a hostile settings file
    EXPECT_TRUE(ParseJson(deep, &error).is_discarded());
    EXPECT_EQ(error, "nested deeper than 256 levels");
    // One level more, 257, is refused, here with objects and the ordered type, so the limit holds
    // for either bracket kind.
    EXPECT_TRUE(
        ParseJson<nlohmann::ordered_json>(Nested(JsonMaxDepth + 1, "{\"a\":", "}"), &error).is_discarded());
    EXPECT_EQ(JsonParseError(Nested(300)), "nested deeper than 256 levels");
}

TEST(JsonParseTest, InvalidTextSaysWhereWithoutTheLibraryPrefix) {
    std::string error;
    EXPECT_TRUE(ParseJson("{\"a\": tru}", &error).is_discarded());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the column and the rest are left open.
    EXPECT_EQ(error.rfind("not valid JSON (parse error at line 1, column ", 0), 0u) << error;
    EXPECT_EQ(JsonParseError("[1, 2]"), "");
    EXPECT_FALSE(ParseJson<nlohmann::ordered_json>(R"({"b":1,"a":2})").is_discarded());
}

TEST(JsonParseTest, NumbersTooLargeForTheReaderAreOutOfRangeNotInvalid) {
    // Valid JSON that the reader's number types cannot hold: a clear reason, never an exception.
    using FloatJson =
        nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
    std::string error;
    EXPECT_TRUE(ParseJson(R"({"x":1e400})", &error).is_discarded());
    EXPECT_EQ(error, "a number is out of range (number overflow parsing '1e400')");
    EXPECT_EQ(JsonParseError("[1e400]"), "a number is out of range (number overflow parsing '1e400')");
    // 1e300 fits a double but not a float, whose maximum is about 3.4e38, so the same text passes
    // here and fails with FloatJson below.
    EXPECT_FALSE(ParseJson(R"({"x":1e300})", &error).is_discarded());
    EXPECT_TRUE(ParseJson<FloatJson>(R"({"x":1e300})", &error).is_discarded());
    EXPECT_EQ(error, "a number is out of range (number overflow parsing '1e300')");
    // A cut-off object must still be reported as a syntax error when the number type is float.
    EXPECT_TRUE(ParseJson<FloatJson>(R"({"x":1,)", &error).is_discarded());
    EXPECT_EQ(error.rfind("not valid JSON (", 0), 0u) << error;
}

}  // namespace
}  // namespace Engine
