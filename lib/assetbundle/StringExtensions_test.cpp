#include "lib/assetbundle/StringExtensions.h"

#include <gtest/gtest.h>

#include "lib/assetbundle/ArgumentException.h"

using Zelk::AssetBundle::StringExtensions;

TEST(StringExtensions, CombinePutsOneDelimiterAtTheSeam) {
    struct Case {
        const char* url;
        const char* path;
        const char* joined;
    };
    const Case urls[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"", "b", ""},
        {"a", "", ""},
        {"http://h:8000", "AssetBundles", "http://h:8000/AssetBundles"},
    };
    for (const Case& c : urls)
        EXPECT_EQ(StringExtensions::UrlCombine(c.url, c.path), c.joined) << c.url << " + " << c.path;
    EXPECT_EQ(StringExtensions::PathCombine("a", "b"), "a\\b");
    EXPECT_EQ(StringExtensions::PathCombine("a\\", "\\b"), "a\\b");
    EXPECT_EQ(StringExtensions::PathCombine("a/", "b"), "a/\\b");
}

TEST(StringExtensions, QueryStringsKeepPlainFormsAndEncodeTheRest) {
    EXPECT_EQ(StringExtensions::AddQueryString("u?x=1", "k", 5), "u?x=1&k=5");
    EXPECT_EQ(StringExtensions::AddQueryString("u", "t", std::string("20240102030405")),
              "u?t=20240102030405");
    EXPECT_EQ(StringExtensions::AddQueryString("u", "a b", std::string("x&y=z#w")), "u?a%20b=x%26y%3Dz%23w");
    EXPECT_EQ(StringExtensions::AddQueryString("u", "k", std::string("é/~._-")), "u?k=%C3%A9%2F~._-");
    EXPECT_EQ(StringExtensions::AddQueryParameter("u", {{"a", "1"}, {"b", std::nullopt}, {"c", "3"}}),
              "u?a=1&c=3");
    EXPECT_EQ(StringExtensions::AddQueryParameter("u?z=0", {{"a", "1"}}), "u?z=0&a=1");
    EXPECT_EQ(StringExtensions::AddQueryParameter("u", {}), "u");
    EXPECT_EQ(StringExtensions::AddQueryParameter("u", {{"b", std::nullopt}}), "u");
}

TEST(StringExtensions, QueryArgumentErrorsNameTheProblem) {
    try {
        StringExtensions::AddQueryString("u", "", 1);
        FAIL() << "no error";
    } catch (const Zelk::AssetBundle::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "key is null or empty");
    }
    try {
        // nullopt converts to the optional, which rules out the template and reaches the null
        // check.
        StringExtensions::AddQueryString("u", "k", std::nullopt);
        FAIL() << "no error";
    } catch (const Zelk::AssetBundle::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "value");
    }
    // The pair has a value, so it is not skipped and the key check applies.
    EXPECT_THROW(StringExtensions::AddQueryParameter("u", {{"", "1"}}), Zelk::AssetBundle::ArgumentException);
}
