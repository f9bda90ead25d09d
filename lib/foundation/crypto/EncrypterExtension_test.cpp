/*
 * Tests password-based encryption against an expectation built step by step from OpenSSL's PBKDF2
 * and the Rijndael class. The PBKDF2 helper is first checked on a known vector, then used to
 * rebuild the key, IV and cipher text for several size pairs. The remaining tests cover repeatable
 * output, the trailing zeros after decryption and the error kind reported for each sort of bad
 * input.
 */
#include "lib/foundation/crypto/EncrypterExtension.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/Rijndael.h"
#include "lib/foundation/crypto/TestBytes.h"

namespace Zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using TestBytes::Sequence;
using TestBytes::ToHex;

// Takes the iteration count and output length as arguments, so one helper serves both the short
// known vector and the full key and IV stream.
Bytes Pbkdf2Sha1(const std::string& password, const std::string& salt, int iterations, std::size_t length) {
    Bytes out(length);
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()), iterations,
                      EVP_sha1(), int(length), out.data());
    return out;
}

// Checks the helper itself, so that a mismatch in the next test points at the derivation layout
// and not at the primitive.
TEST(EncrypterExtension, PrimitiveMatchesTheKnownPbkdf2Vector) {
    EXPECT_EQ(ToHex(Pbkdf2Sha1("password", "salt", 1, 20)), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
}

// Key then IV from one derivation of keySize/8 + blockSize/8 bytes, then zero-padded Rijndael-CBC.
TEST(EncrypterExtension, DerivesKeyThenIVFromOneStream) {
    const std::string password = "correct horse", salt = "battery staple";
    // 45 is no multiple of 16, 24 or 32, so each case below has padding to check.
    const Bytes plain = Sequence(45, 3);
    struct Case {
        // 128/256 and 256/128 both need 48 bytes of stream, so swapping the two sizes would pass a
        // length check but fail the byte comparison.
        int keyBits, blockBits;
    } cases[] = {{256, 256}, {128, 128}, {128, 256}, {256, 128}, {192, 192}};
    for (const auto& c : cases) {
        const std::size_t keyBytes = std::size_t(c.keyBits / 8), blockBytes = std::size_t(c.blockBits / 8);
        const Bytes material = Pbkdf2Sha1(password, salt, 1000, keyBytes + blockBytes);
        const Bytes key(material.begin(), material.begin() + std::ptrdiff_t(keyBytes));
        const Bytes iv(material.begin() + std::ptrdiff_t(keyBytes), material.end());
        Bytes expected = plain;
        // Rounds up to whole blocks filled with zeros: 45 bytes become 64 with a 32-byte block,
        // and 48 with a 16-byte or 24-byte one.
        expected.resize((plain.size() + blockBytes - 1) / blockBytes * blockBytes, 0);
        // Input and output are the same buffer, so the padded plaintext is replaced by its cipher
        // text.
        Rijndael(key, blockBytes).EncryptCbc(iv, expected, expected);

        const Bytes cipher =
            EncrypterExtension::EncryptByPassword(password, salt, plain, c.keyBits, c.blockBits);
        EXPECT_EQ(cipher, expected) << c.keyBits << "/" << c.blockBits;
        const Bytes back =
            EncrypterExtension::DecryptByPassword(password, salt, cipher, c.keyBits, c.blockBits);
        // This must stop the test on failure, because the iterators below step 45 bytes into the
        // result.
        ASSERT_EQ(back.size(), cipher.size());
        EXPECT_EQ(Bytes(back.begin(), back.begin() + 45), plain);
        EXPECT_EQ(Bytes(back.begin() + 45, back.end()), Bytes(back.size() - 45, 0));
    }
}

TEST(EncrypterExtension, SamePasswordAndSaltGiveTheSameCipherText) {
    const std::string text = "{\"stage\":12}";
    const std::string a = EncrypterExtension::EncryptByPassword("pw", "saltsalt", text);
    EXPECT_EQ(a, EncrypterExtension::EncryptByPassword("pw", "saltsalt", text));
    // A one-letter change of case in the salt, and then in the password, must be enough to change
    // the output.
    EXPECT_NE(a, EncrypterExtension::EncryptByPassword("pw", "saltsalT", text));
    EXPECT_NE(a, EncrypterExtension::EncryptByPassword("pW", "saltsalt", text));
    const std::string back = EncrypterExtension::DecryptByPassword("pw", "saltsalt", a);
    // The text is 12 bytes long, so the default 32-byte block comes back with 20 NUL characters
    // after it.
    ASSERT_EQ(back.size(), 32u);
    EXPECT_EQ(back.substr(0, text.size()), text);
    EXPECT_EQ(back.substr(text.size()), std::string(32 - text.size(), '\0'));
    // Zero padding adds nothing to empty input, so there are no blocks and the Base64 is empty
    // too.
    EXPECT_EQ(EncrypterExtension::EncryptByPassword("pw", "saltsalt", std::string_view()), "");
}

TEST(EncrypterExtension, RejectsShortSaltsBadSizesAndBadCipherText) {
    // Returns the kind of error that f throws. If nothing is thrown, the test is marked failed and
    // a filler value is returned so the lambda still has a result.
    auto errorOf = [](auto&& f) {
        try {
            f();
        } catch (const CryptoException& e) {
            return e.Error();
        }
        ADD_FAILURE() << "no CryptoException";
        return CryptoError::Platform;
    };
    const Bytes plain = Sequence(10);
    // Seven bytes is one short of the minimum.
    EXPECT_EQ(errorOf([&] { EncrypterExtension::EncryptByPassword("pw", "1234567", plain); }),
              CryptoError::InvalidSalt);
    // The 10-byte input is not a whole number of blocks either, so this also shows that the salt
    // is checked before the length.
    EXPECT_EQ(errorOf([&] { EncrypterExtension::DecryptByPassword("pw", "", plain); }),
              CryptoError::InvalidSalt);
    // The rule counts UTF-8 bytes: seven letters, one of them two bytes long, is enough.
    EXPECT_NO_THROW(EncrypterExtension::EncryptByPassword("pw",
                                                          "salt\xC3\xA4"
                                                          "ts",
                                                          plain));
    // Only the salt has a minimum length; an empty password is accepted.
    EXPECT_NO_THROW(EncrypterExtension::EncryptByPassword("", "12345678", plain));
    // Each bad size is tried once as key size and once as block size, with the other argument
    // valid. Both report InvalidBlockSize, the key size included.
    for (int bits : {0, 64, 100, 512}) {
        EXPECT_EQ(errorOf([&] { EncrypterExtension::EncryptByPassword("pw", "saltsalt", plain, bits, 256); }),
                  CryptoError::InvalidBlockSize);
        EXPECT_EQ(errorOf([&] { EncrypterExtension::EncryptByPassword("pw", "saltsalt", plain, 256, bits); }),
                  CryptoError::InvalidBlockSize);
    }
    // With a good salt and good sizes, the 10 bytes now fail for not filling a 32-byte block.
    EXPECT_EQ(errorOf([&] { EncrypterExtension::DecryptByPassword("pw", "saltsalt", plain); }),
              CryptoError::InvalidLength);
    // One Base64 character carries 6 bits, less than a byte, so this text cannot be decoded.
    EXPECT_EQ(
        errorOf([&] { EncrypterExtension::DecryptByPassword("pw", "saltsalt", std::string_view("A===")); }),
        CryptoError::InvalidBase64);
}

}  // namespace
}  // namespace Zelk
