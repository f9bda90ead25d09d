#include "lib/foundation/crypto/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/TestBytes.h"

namespace Zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Base64, MatchesRfc4648Vectors) {
    // The lengths 0 to 6 cover each padding case twice: two '=', one and none.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64::Encode(TestBytes::Of(plain)), encoded);
        EXPECT_EQ(Base64::Decode(encoded), TestBytes::Of(plain));
    }
    // The bits regroup as 62, 63, 62, 63, which reaches the two alphabet characters that the
    // URL-safe variant replaces.
    EXPECT_EQ(Base64::Encode(Bytes{0xfb, 0xff, 0xbf}), "+/+/");
}

TEST(Base64, RoundTripsEveryByteAndLength) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (std::size_t n = 0; n < 200; ++n) {
        Bytes data(n);
        for (auto& b : data) b = std::uint8_t(rng());
        const std::string text = Base64::Encode(data);
        // Every started group of three bytes takes four characters: n = 4 gives 6 / 3 * 4 = 8.
        ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
        ASSERT_EQ(Base64::Decode(text), data) << n;
    }
    const Bytes all = TestBytes::Sequence(256);
    EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all);
}

TEST(Base64, RejectsAnythingButStrictPaddedText) {
    // In "Zh==", 'h' is 33, binary 100001, and its low four bits belong to no whole byte, so they
    // must be zero; "Zg==" with 32 passes.
    const char* bad[] = {
        "Zg",         // no padding
        "Zg=",        // short padding
        "Zm9",        // length not a multiple of 4
        "Zg===",      // too much padding
        "Z===",       // three pad characters
        "====",       // padding only
        "Zg=a",       // data after padding
        "=Zg=",       // padding first
        "Zm=v",       // padding in the middle
        "Zm9v\n",     // whitespace
        "Zm 9",       // space
        "Zm9v Zm9v",  // space between groups
        "Zm-_",       // URL-safe alphabet
        "Zm9\xC3",    // non-ASCII byte
        "Zh==",       // unused bits not zero
        "Zm9=",       // unused bits not zero
    };
    for (const char* text : bad) {
        EXPECT_FALSE(Base64::IsValid(text)) << text;
        try {
            Base64::Decode(text);
            // Reached only when Decode returned instead of throwing.
            ADD_FAILURE() << "decoded " << text;
        } catch (const CryptoException& e) {
            EXPECT_EQ(e.Error(), CryptoError::InvalidBase64);
        }
    }
    // The explicit length carries the view past the NUL. Eight characters pass the length rule, so
    // the NUL itself must be refused.
    EXPECT_FALSE(Base64::IsValid(std::string_view("Zm9v\0Zm9", 8)));
    EXPECT_TRUE(Base64::IsValid(""));
    EXPECT_TRUE(Base64::IsValid("Zm8="));
}

TEST(Base64, WrappedTextDecodesWhenBlanksMaySplitItAndOtherFaultsStay) {
    const Bytes all = TestBytes::Sequence(100);
    std::string wrapped;
    const std::string plain = Base64::Encode(all);
    for (size_t i = 0; i < plain.size(); i += 76) wrapped += plain.substr(i, 76) + "\r\n";
    EXPECT_EQ(Base64::DecodeSkippingWhitespace(wrapped), all);
    EXPECT_EQ(Base64::DecodeSkippingWhitespace(" Zm9v\tYmFy\n"), Bytes({'f', 'o', 'o', 'b', 'a', 'r'}));
    for (const char* bad : {"Zm9v\r\nZg", "Zm-_\r\n", "Zm9v\vZm9v", "Zh==\n"}) {
        EXPECT_THROW(Base64::DecodeSkippingWhitespace(bad), CryptoException) << bad;
    }
}

}  // namespace
}  // namespace Zelk
