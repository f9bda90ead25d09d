/*
 * Pins hash values and their text form to fixed vectors, then checks strict parsing, chunked
 * hashing, ordering and use in a set. A change in the algorithm or in the order of the halves
 * would make the vectors fail.
 */
#include "engine/base/Hash128.h"

#include <gtest/gtest.h>
#include <string>
#include <unordered_set>

using Engine::Hash128;

TEST(Hash128, KnownVectorsInTextForm) {
    struct Case {
        const char* input;
        const char* hex;
    };
    const Case cases[] = {
        {"abc", "06b05ab6733a618578af5f94892f3950"},
        {"_{chara/face}_", "989867630e8ace61e6029ceb96a8e00c"},
        {"", "99aa06d3014798d86001c324468d497f"},
    };
    for (const Case& c : cases) {
        // Goes through the string_view overload, so the terminator is not hashed.
        const Hash128 h = Hash128::Compute(c.input);
        EXPECT_EQ(h.ToString(), c.hex) << c.input;
        EXPECT_EQ(Hash128::Parse(c.hex), h) << c.input;
    }
}

TEST(Hash128, TextFormIsHighThenLow) {
    // Unequal halves expose a swap, and the low half of 1 shows that leading zeros are kept.
    const Hash128 h{0x0123456789abcdefull, 0x1ull};
    EXPECT_EQ(h.ToString(), "0123456789abcdef0000000000000001");
    EXPECT_EQ(Hash128{}.ToString(), std::string(32, '0'));
    EXPECT_TRUE(Hash128{}.IsZero());
    EXPECT_FALSE(h.IsZero());
}

TEST(Hash128, ParseIsStrict) {
    const std::string good = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(Hash128::Parse("0123456789ABCDEF0123456789ABCDEF"), Hash128::Parse(good));
    // Past the first three, the texts are all 32 bytes long, so the digit check has to refuse
    // them, not the length check.
    const std::string bad[] = {
        "",
        "123456789abcdef0123456789abcdef",    // 31 digits
        "0123456789abcdef0123456789abcdef0",  // 33 digits
        " 123456789abcdef0123456789abcdef",   // leading space
        "123456789abcdef0123456789abcdef\n",  // trailing newline
        "0x23456789abcdef0123456789abcdef",   // prefix
        "+123456789abcdef0123456789abcdef",   // sign
        "g123456789abcdef0123456789abcdef",   // not a hex digit
        std::string("0123456789abcdef\0"
                    "123456789abcde",
                    32),  // embedded NUL
    };
    for (const std::string& text : bad) EXPECT_FALSE(Hash128::Parse(text).has_value()) << '"' << text << '"';
}

TEST(Hash128, BuilderMatchesOneShotAcrossChunkings) {
    std::string data(100000, '\0');
    // i * 131 alone would repeat every 256 bytes; the shifted term adds 2 per 256, so neighbouring
    // blocks differ.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 7));
    const Hash128 whole = Hash128::Compute(data);
    // Most sizes leave a short last chunk: 7 leaves 5 bytes, 4096 leaves 1696.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{240}, size_t{4096}, data.size()}) {
        Engine::Hash128Builder builder;
        for (size_t pos = 0; pos < data.size(); pos += chunk)
            builder.Update(data.data() + pos, std::min(chunk, data.size() - pos));
        EXPECT_EQ(builder.Finish(), whole) << chunk;
        builder.Reset();
        // After Reset nothing of the earlier data may remain.
        EXPECT_EQ(builder.Finish(), Hash128::Compute("")) << chunk;
    }
}

TEST(Hash128, OrdersAndHashesAsAValue) {
    // c has the smallest low half yet sorts last, because the high half is compared first.
    const Hash128 a{1, 2}, b{1, 3}, c{2, 0};
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    std::unordered_set<Hash128> set{a, b, c, a};
    EXPECT_EQ(set.size(), 3u);
}
