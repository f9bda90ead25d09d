/*
 * Tests the cipher against fixed vectors and against libmcrypt on random input, then checks its
 * argument errors and reported properties. Tests of cipher output loop over Backends, so automatic
 * selection and the table code face the same expectations.
 */
#include "lib/foundation/crypto/Rijndael.h"

#include <gtest/gtest.h>
#include <mcrypt.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/TestBytes.h"

namespace Zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

using TestBytes::FromHex;
using TestBytes::Sequence;
using TestBytes::ToHex;

// On a CPU without the needed instructions, Auto also ends up in the table code, and both passes
// then test the same path.
const Rijndael::Backend Backends[] = {Rijndael::Backend::Auto, Rijndael::Backend::Portable};

// FIPS-197 appendix C: the 128-bit block is AES.
TEST(Rijndael, MatchesFips197AesVectors) {
    struct Case {
        std::size_t keyBytes;
        const char* cipher;
    } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {32, "8ea2b7ca516745bfeafc49904b496089"}};
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (auto backend : Backends)
        for (const auto& c : cases) {
            Rijndael cipher(Sequence(c.keyBytes), 16, backend);
            Bytes out(16), back(16);
            cipher.EncryptBlock(plain.data(), out.data());
            EXPECT_EQ(ToHex(out), c.cipher) << c.keyBytes;
            cipher.DecryptBlock(out.data(), back.data());
            EXPECT_EQ(back, plain);
        }
}

TEST(Rijndael, MatchesKnown256BitBlockCbcVectors) {
    for (auto backend : Backends) {
        Bytes zero(32, 0), out(32);
        // In both cases the IV equals the data, so the CBC XOR cancels out and the result shows
        // the block cipher alone.
        Rijndael(zero, 32, backend).EncryptCbc(zero, zero, out);
        EXPECT_EQ(ToHex(out), "c6227e7740b7e53b5cb77865278eab0726f62366d9aabad908936123a1fc8af3");

        const Bytes seq = Sequence(32);
        Rijndael(seq, 32, backend).EncryptCbc(seq, seq, out);
        EXPECT_EQ(ToHex(out), "1be9f84767b4c5e66a08e3c9addecda80d6943519ee7370fb30138ff0aaf03e8");
    }
}

// Owns a libmcrypt CBC module for one block size and serves as the independent reference. Call
// Ok() before Run(), since opening the module can fail.
class Mcrypt {
public:
    explicit Mcrypt(std::size_t blockBytes) {
        // The library names its modules by block size in bits, so 24 bytes selects rijndael-192.
        const std::string name = "rijndael-" + std::to_string(blockBytes * 8);
        td = mcrypt_module_open(const_cast<char*>(name.c_str()), nullptr, const_cast<char*>("cbc"), nullptr);
    }
    ~Mcrypt() {
        if (td != MCRYPT_FAILED) mcrypt_module_close(td);
    }
    bool Ok() const { return td != MCRYPT_FAILED; }
    // Takes its arguments by value because libmcrypt wants non-const pointers and transforms the
    // data in place. An empty result means initialization failed.
    Bytes Run(bool encrypt, Bytes key, Bytes iv, Bytes data) {
        if (mcrypt_generic_init(td, key.data(), int(key.size()), iv.data()) < 0) return {};
        if (encrypt)
            mcrypt_generic(td, data.data(), int(data.size()));
        else
            mdecrypt_generic(td, data.data(), int(data.size()));
        // Ends this key's session but keeps the module open, so the next Run can start with
        // another key and IV.
        mcrypt_generic_deinit(td);
        return data;
    }

private:
    MCRYPT td = MCRYPT_FAILED;
};

// Thousands of random keys, IVs and lengths, for every block and key size, both code paths.
TEST(Rijndael, AgreesWithLibmcryptOnRandomInputs) {
    // The fixed seed makes each run draw the same cases, so a failure can be reproduced from its
    // case number.
    std::mt19937 rng(20240611);
    auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b) x = std::uint8_t(rng());
        return b;
    };
    const std::size_t sizes[] = {16, 24, 32};
    int checked = 0;
    for (std::size_t blockBytes : sizes) {
        Mcrypt reference(blockBytes);
        ASSERT_TRUE(reference.Ok()) << blockBytes;
        for (int i = 0; i < 1500; ++i) {
            const Bytes key = randomBytes(sizes[rng() % 3]);
            const Bytes iv = randomBytes(blockBytes);
            // Lengths of 1 to 12 blocks include odd and even counts, which exercises both the
            // paired decryption loop and its single-block tail.
            const Bytes plain = randomBytes(blockBytes * (1 + rng() % 12));
            const Bytes expected = reference.Run(true, key, iv, plain);
            // Also catches a failed reference run, as plain is never empty.
            ASSERT_EQ(expected.size(), plain.size());
            for (auto backend : Backends) {
                Rijndael cipher(key, blockBytes, backend);
                Bytes out(plain.size());
                cipher.EncryptCbc(iv, plain, out);
                ASSERT_EQ(out, expected) << "block " << blockBytes << " key " << key.size() << " case " << i;
                // Decrypting in place checks that each ciphertext block is saved before it is
                // overwritten.
                Bytes inPlace = out;
                cipher.DecryptCbc(iv, inPlace, inPlace);
                ASSERT_EQ(inPlace, plain) << "block " << blockBytes << " key " << key.size() << " case " << i;
            }
            ASSERT_EQ(reference.Run(false, key, iv, expected), plain);
            ++checked;
        }
    }
    // Three block sizes times 1500 cases.
    EXPECT_EQ(checked, 4500);
}

TEST(Rijndael, RejectsBadSizesBeforeWriting) {
    const Bytes key(32, 1);
    for (std::size_t keyBytes : {0u, 15u, 20u, 33u}) {
        EXPECT_THROW(Rijndael(Bytes(keyBytes, 1), 32), CryptoException) << keyBytes;
    }
    for (std::size_t blockBytes : {0u, 8u, 20u, 64u}) {
        try {
            Rijndael(key, blockBytes);
            // Reached only if the constructor accepted the size.
            ADD_FAILURE() << blockBytes;
        } catch (const CryptoException& e) {
            EXPECT_EQ(e.Error(), CryptoError::InvalidBlockSize);
        }
    }
    Rijndael cipher(key, 24);
    Bytes out(48, 0xAA);
    const Bytes in(48, 0);
    // A 16-byte IV does not fit the 24-byte block.
    EXPECT_THROW(cipher.EncryptCbc(Bytes(16), in, out), CryptoException);
    // 40 is not a multiple of 24, and 47 is one byte short of the 48-byte input.
    Bytes ragged(40), shortOut(47);
    EXPECT_THROW(cipher.DecryptCbc(Bytes(24), ragged, ragged), CryptoException);
    EXPECT_THROW(cipher.EncryptCbc(Bytes(24), in, shortOut), CryptoException);
    // Only the call with the wrong IV was given this buffer; its fill being intact shows the check
    // came before any write.
    EXPECT_EQ(out, Bytes(48, 0xAA));
}

TEST(Rijndael, ReportsItsShape) {
    // The round count follows the larger of key and block, so a short key with a wide block still
    // gets 14.
    EXPECT_EQ(Rijndael(Bytes(16), 32).Rounds(), 14);
    EXPECT_EQ(Rijndael(Bytes(24), 16).Rounds(), 12);
    EXPECT_EQ(Rijndael(Bytes(16), 24).Rounds(), 12);
    EXPECT_EQ(Rijndael(Bytes(16), 24).BlockBytes(), 24u);
    EXPECT_FALSE(Rijndael(Bytes(16), 16, Rijndael::Backend::Portable).UsesAesNi());
    EXPECT_EQ(Rijndael(Bytes(16), 16).UsesAesNi(), Rijndael::CpuHasAesNi());
}

}  // namespace
}  // namespace Zelk
