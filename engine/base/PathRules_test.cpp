/*
 * Pairs a list of names that must pass with a list that must fail, the latter with the exact
 * reason expected. Checking the reason shows that the intended rule refused the name and not
 * another one.
 */
#include "engine/base/PathRules.h"

#include <gtest/gtest.h>

using Engine::IsSafeRelativePath;

// "x/..y/z." passes because dots are refused only when they form a whole segment, and the last
// name shows that non-ASCII bytes are allowed.
TEST(PathRules, AcceptsPlainRelativePaths) {
    for (const char* path :
         {"common", "chara/face", "stages/stage01.json", "a.b/c-d_e", "x/..y/z.", "日本/語"})
        EXPECT_TRUE(IsSafeRelativePath(path)) << path;
}

TEST(PathRules, RefusesWhatCouldLeaveTheRoot) {
    struct Case {
        std::string path;
        const char* why;
    };
    // "..\\x" expects the backslash reason because characters are scanned before segments. The NUL
    // case needs an explicit length, or the string would end at "a".
    const Case cases[] = {
        {"", "empty name"},
        {"/etc/passwd", "leading '/'"},
        {"..", "'.' or '..' path segment"},
        {"../x", "'.' or '..' path segment"},
        {"a/../../x", "'.' or '..' path segment"},
        {"a/./b", "'.' or '..' path segment"},
        {"a//b", "empty path segment"},
        {"a/", "empty path segment"},
        {"a\\b", "'\\' character"},
        {"..\\x", "'\\' character"},
        {std::string("a\0b", 3), "NUL character"},
        {"a?b=1", "'?' character"},
        {"a#frag", "'#' character"},
        {"%2e%2e/%2e%2e/x", "'%' character"},
        {"a%2Fb", "'%' character"},
        {"a\nb", "control character"},
        {"a\x7f", "control character"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(IsSafeRelativePath(c.path, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}
