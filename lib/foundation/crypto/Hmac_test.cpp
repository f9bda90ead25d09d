/*
 * Checks the HMAC code against published digests, the digest comparison on equal, altered and
 * shortened input, and the length and freshness of SecureRandom output.
 */
#include "lib/foundation/crypto/Hmac.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/foundation/crypto/SecureRandom.h"
#include "lib/foundation/crypto/TestBytes.h"

namespace Zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using TestBytes::ToHex;

TEST(Hmac, MatchesRfc4231Sha256Vectors) {
    // This call goes through the byte-span overload; the next one goes through the text overload.
    EXPECT_EQ(ToHex(Hmac::Sha256(Bytes(20, 0x0b), TestBytes::Of("Hi There"))),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(ToHex(Hmac::Sha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key longer than the hash block is hashed first.
    EXPECT_EQ(ToHex(Hmac::Sha256(Bytes(131, 0xaa),
                                 TestBytes::Of("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // A zero-length key takes the branch in Sha256 that passes the address of a dummy byte.
    EXPECT_EQ(ToHex(Hmac::Sha256("", "")),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Hmac, EqualsComparesWholeDigests) {
    const auto a = Hmac::Sha256("k", "data");
    auto b = a;
    EXPECT_TRUE(Hmac::Equals(a, b));
    // The change is one bit in the last byte, so a comparison that stopped early would miss it.
    b[31] ^= 1;
    EXPECT_FALSE(Hmac::Equals(a, b));
    // The 31 bytes agree with the start of a; only the length differs.
    EXPECT_FALSE(Hmac::Equals(a, std::span(a).first(31)));
    EXPECT_TRUE(Hmac::Equals({}, {}));
}

TEST(SecureRandom, DrawsFreshBytesOfTheAskedLength) {
    EXPECT_TRUE(SecureRandom::Bytes(0).empty());
    const Bytes a = SecureRandom::Bytes(64), b = SecureRandom::Bytes(64);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(64, 0));
}

}  // namespace
}  // namespace Zelk
