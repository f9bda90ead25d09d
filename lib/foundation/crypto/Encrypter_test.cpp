/*
 * Checks both cipher forms of Encrypter by padding arithmetic, by comparison with a published
 * vector, raw OpenSSL and libmcrypt, and by the CryptoError that bad input raises. Fixed keys and
 * IVs make most cipher texts repeatable, and ErrorOf turns a throw into a value that an
 * expectation can compare. The 128-bit Rijndael form also serves as a tool: given whole blocks it
 * adds no padding, so it can craft input for DecryptByAES. The tests share only constants and can
 * run in any order.
 */
#include "lib/foundation/crypto/Encrypter.h"

#include <gtest/gtest.h>
#include <mcrypt.h>
#include <openssl/evp.h>

#include <string>
#include <thread>
#include <vector>

#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/TestBytes.h"

namespace Zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using TestBytes::FromHex;
using TestBytes::Sequence;
using TestBytes::ToHex;

const std::string Key16 = "0123456789abcdef";
const std::string Key32 = "0123456789abcdef0123456789abcdef";

// Runs f and returns the code of the CryptoException it throws. Other exception types pass through
// and fail the test in GoogleTest.
template <typename F>
CryptoError ErrorOf(F&& f) {
    try {
        f();
    } catch (const CryptoException& e) {
        return e.Error();
    }
    // Reached only when f did not throw. Platform is returned because no test here expects it, so
    // the caller's comparison fails as well.
    ADD_FAILURE() << "no CryptoException";
    return CryptoError::Platform;
}

// Raw OpenSSL AES-CBC as an independent reference.
Bytes OpenSslAesCbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, bool padding) {
    // A key that is neither 16 nor 24 bytes falls to AES-256, which reads 32 bytes from
    // key.data(), so callers must pass a valid length. The IV must hold 16 bytes.
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    // With padding off, the input must be a whole number of 16-byte blocks, or the final call
    // fails.
    EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
    // PKCS #7 adds at most one block: 37 bytes in need 48 out, and 53 are reserved. Update writes
    // n bytes (32 here), Final appends m (16), and the resize below trims to their sum.
    Bytes out(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(std::size_t(n + m));
    return out;
}

TEST(Encrypter, OutputLengthsFollowThePaddingRules) {
    const Bytes iv16 = Sequence(16), iv32 = Sequence(32);
    // Zero padding adds nothing to a full block, whereas PKCS #7 adds 1 to 16 bytes in every case:
    // 16 bytes stay 16 in one form and become 32 in the other. The aes column is a filler 0 for
    // wider blocks, where the loop skips the AES half.
    struct Case {
        std::size_t plain;
        int blockBits;
        std::size_t rijndael;  // zero padding
        std::size_t aes;       // PKCS #7 (128-bit block only)
    } cases[] = {{0, 128, 0, 16}, {5, 128, 16, 16}, {16, 128, 16, 32}, {32, 128, 32, 48}, {40, 128, 48, 48},
                 {0, 256, 0, 0},  {5, 256, 32, 0},  {33, 256, 64, 0},  {24, 192, 24, 0},  {25, 192, 48, 0}};
    for (const auto& c : cases) {
        const Bytes plain = Sequence(c.plain, 1);
        // The IV must be one block long, so it follows the block size. The Sequence(24) branch
        // makes the whole expression a temporary, which the const reference keeps alive for this
        // pass.
        const Bytes& iv = c.blockBits == 128 ? iv16 : c.blockBits == 192 ? Sequence(24) : iv32;
        const Bytes cipher = Encrypter::Encrypt(plain, Key16, iv, c.blockBits);
        EXPECT_EQ(cipher.size(), c.rijndael) << c.plain << " / " << c.blockBits;
        const Bytes back = Encrypter::Decrypt(cipher, Key16, iv, c.blockBits);
        ASSERT_EQ(back.size(), cipher.size());
        EXPECT_EQ(Bytes(back.begin(), back.begin() + std::ptrdiff_t(c.plain)), plain);
        // The padding stays in the result: 5 bytes under 256-bit blocks come back as 32, the last
        // 27 of them zero.
        EXPECT_EQ(Bytes(back.begin() + std::ptrdiff_t(c.plain), back.end()), Bytes(back.size() - c.plain, 0));
        if (c.blockBits != 128) continue;
        const Bytes aes = Encrypter::EncryptByAES(plain, Key32, iv16);
        EXPECT_EQ(aes.size(), c.aes) << c.plain;
        const Bytes aesBack = Encrypter::DecryptByAES(aes, Key32, iv16);
        ASSERT_EQ(aesBack.size(), aes.size());
        EXPECT_EQ(Bytes(aesBack.begin(), aesBack.begin() + std::ptrdiff_t(c.plain)), plain);
        EXPECT_EQ(Bytes(aesBack.begin() + std::ptrdiff_t(c.plain), aesBack.end()),
                  Bytes(aes.size() - c.plain, 0));
    }
}

TEST(Encrypter, MatchesReferenceCiphers) {
    // NIST SP 800-38A F.2.1 (CBC-AES128), first block; the key is text, so use its bytes.
    const Bytes nistKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string nistKeyText(nistKey.begin(), nistKey.end());
    const Bytes iv = Sequence(16);
    const Bytes block = FromHex("6bc1bee22e409f96e93d7e117393172a");
    // One full block gets no zero padding, so the whole cipher text can be compared. The AES form
    // appends a padding block, hence only its first 32 hex digits (16 bytes) are compared below.
    EXPECT_EQ(ToHex(Encrypter::Encrypt(block, nistKeyText, iv, 128)), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(ToHex(Encrypter::EncryptByAES(block, nistKeyText, iv)).substr(0, 32),
              "7649abac8119b246cee98e9b12e9197d");

    // The AES form is OpenSSL's PKCS #7 CBC for every key size; the 128-bit Rijndael form is unpadded AES.
    for (const std::string& key : {Key16, std::string("0123456789abcdef01234567"), Key32}) {
        const Bytes keyBytes(key.begin(), key.end());
        const Bytes plain = Sequence(37, 9);
        EXPECT_EQ(Encrypter::EncryptByAES(plain, key, iv), OpenSslAesCbc(true, keyBytes, iv, plain, true));
        Bytes padded = plain;
        padded.resize(48, 0);
        EXPECT_EQ(Encrypter::Encrypt(plain, key, iv, 128), OpenSslAesCbc(true, keyBytes, iv, padded, false));
    }

    // The 256-bit block form is libmcrypt's rijndael-256 on the zero-padded text.
    const Bytes seq = Sequence(32);
    const std::string seqKey(seq.begin(), seq.end());
    EXPECT_EQ(ToHex(Encrypter::Encrypt(seq, seqKey, seq)),
              "1be9f84767b4c5e66a08e3c9addecda80d6943519ee7370fb30138ff0aaf03e8");
    Bytes text = TestBytes::Of("Hello, Rijndael with a wide block!");
    const Bytes cipher = Encrypter::Encrypt(text, Key32, seq);
    MCRYPT td =
        mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr, const_cast<char*>("cbc"), nullptr);
    ASSERT_TRUE(td != MCRYPT_FAILED);
    Bytes key(Key32.begin(), Key32.end()), ivCopy = seq;
    // libmcrypt's CBC mode adds no padding and encrypts in place, so the 34 bytes are first
    // extended to two 32-byte blocks. Encrypter got the text before this, to do its own padding.
    text.resize(64, 0);
    mcrypt_generic_init(td, key.data(), 32, ivCopy.data());
    mcrypt_generic(td, text.data(), int(text.size()));
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    EXPECT_EQ(cipher, text);
}

TEST(Encrypter, KeyIsTheUtf8BytesAndPicksTheKeySize) {
    const Bytes iv = Sequence(16), plain = Sequence(16);
    // Eight Cyrillic letters: 8 characters, 16 bytes of UTF-8, so AES-128.
    const std::string cyrillic = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD0\xBA\xD0\xB8\xD0\xB9";
    const Bytes keyBytes(cyrillic.begin(), cyrillic.end());
    EXPECT_EQ(Encrypter::Encrypt(plain, cyrillic, iv, 128), OpenSslAesCbc(true, keyBytes, iv, plain, false));
    // Lengths 15, 33 and 64 show that keys are not padded or cut to fit. The 16-byte input and IV
    // are valid, so the key is the only thing wrong.
    for (const std::string& bad : {std::string(), std::string(15, 'k'), std::string(20, 'k'),
                                   std::string(33, 'k'), std::string(64, 'k')}) {
        EXPECT_EQ(ErrorOf([&] { Encrypter::Encrypt(plain, bad, iv, 128); }), CryptoError::InvalidKey)
            << bad.size();
        EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(plain, bad, iv, 128); }), CryptoError::InvalidKey);
        EXPECT_EQ(ErrorOf([&] { Encrypter::EncryptByAES(plain, bad, iv); }), CryptoError::InvalidKey);
        EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(plain, bad, iv); }), CryptoError::InvalidKey);
    }
}

TEST(Encrypter, RejectsBadIVsAndBlockSizes) {
    const Bytes plain = Sequence(32);
    // A zero-length IV is present but empty, unlike nullopt, so Encrypt must refuse it instead of
    // drawing a random one. 32 bytes would fit a 256-bit block but not this one.
    for (std::size_t ivBytes : {0u, 15u, 17u, 32u}) {
        const Bytes iv(ivBytes, 7);
        EXPECT_EQ(ErrorOf([&] { Encrypter::Encrypt(plain, Key16, iv, 128); }), CryptoError::InvalidIV)
            << ivBytes;
        EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(plain, Key16, iv, 128); }), CryptoError::InvalidIV);
        EXPECT_EQ(ErrorOf([&] { Encrypter::EncryptByAES(plain, Key16, iv); }), CryptoError::InvalidIV);
        EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(plain, Key16, iv); }), CryptoError::InvalidIV);
    }
    EXPECT_EQ(ErrorOf([&] { Encrypter::Encrypt(plain, Key16, Sequence(16), 256); }), CryptoError::InvalidIV);
    // Without the IV nothing can be decrypted correctly, so it is refused rather than half-decrypted.
    EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(plain, Key16); }), CryptoError::InvalidIV);

    for (int bits : {0, 64, 100, 160, 512, -128}) {
        // Passing no IV leaves the size as the only bad argument, so an InvalidIV cannot hide it.
        EXPECT_EQ(ErrorOf([&] { Encrypter::Encrypt(plain, Key16, std::nullopt, bits); }),
                  CryptoError::InvalidBlockSize);
        EXPECT_EQ(ErrorOf([&] { Encrypter::GetIV(bits); }), CryptoError::InvalidBlockSize);
    }
    // 192 and 256 are valid for the Rijndael form, yet refused here because AES has 128-bit blocks
    // only.
    for (int bits : {192, 256, 64}) {
        EXPECT_EQ(ErrorOf([&] { Encrypter::EncryptByAES(plain, Key16, Sequence(16), bits); }),
                  CryptoError::InvalidBlockSize);
        EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(plain, Key16, Sequence(16), bits); }),
                  CryptoError::InvalidBlockSize);
        EXPECT_EQ(ErrorOf([&] { Encrypter::GetIVForAES(bits); }), CryptoError::InvalidBlockSize);
    }
}

TEST(Encrypter, RejectsTruncatedOrMisalignedCipherText) {
    const Bytes iv16 = Sequence(16), iv32 = Sequence(32);
    for (std::size_t n : {1u, 15u, 17u, 31u}) {
        EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(Bytes(n), Key16, iv16, 128); }),
                  CryptoError::InvalidLength);
        EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(Bytes(n), Key16, iv16); }),
                  CryptoError::InvalidLength);
    }
    // 48 bytes are three 16-byte blocks but one and a half 32-byte ones, so the check must use the
    // chosen block size.
    EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(Bytes(48), Key16, iv32); }), CryptoError::InvalidLength);
    // PKCS #7 output has at least one block, so an empty cipher text is an error here. Zero
    // padding turns empty text into empty cipher text, so the next line accepts it.
    EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(Bytes(), Key16, iv16); }), CryptoError::InvalidLength);
    EXPECT_TRUE(Encrypter::Decrypt(Bytes(), Key16, iv32).empty());
    const Bytes cipher = Encrypter::EncryptByAES(Sequence(40), Key16, iv16);
    EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(Bytes(cipher.begin(), cipher.end() - 1), Key16, iv16); }),
              CryptoError::InvalidLength);
}

TEST(Encrypter, RejectsBadPkcs7Padding) {
    const Bytes iv = Sequence(16);
    // Last decrypted blocks with a broken pad, made with the unpadded 128-bit form under the same key.
    const char* lastBlocks[] = {
        "000102030405060708090a0b0c0d0e00",  // pad length 0
        "000102030405060708090a0b0c0d0e11",  // pad length 17
        "000102030405060708090a0b0c030302",  // pad bytes disagree
        "00010203040506070809101010101010",  // claims 16 bytes of 0x10, has 6
        "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f10",  // 0x10 but not all 0x10
    };
    for (const char* last : lastBlocks) {
        Bytes plain = Sequence(16, 100);
        const Bytes tail = FromHex(last);
        plain.insert(plain.end(), tail.begin(), tail.end());
        // The text is exactly 32 bytes, so Encrypt adds nothing and the crafted tail becomes the
        // last block DecryptByAES sees. Key and IV match, which leaves the tail as the sole cause
        // of failure.
        const Bytes cipher = Encrypter::Encrypt(plain, Key32, iv, 128);
        EXPECT_EQ(ErrorOf([&] { Encrypter::DecryptByAES(cipher, Key32, iv); }), CryptoError::InvalidPadding)
            << last;
    }
    // A full block of 0x10 is valid padding: nothing left of the plaintext.
    const Bytes full(16, 0x10);
    EXPECT_EQ(Encrypter::DecryptByAES(Encrypter::Encrypt(full, Key32, iv, 128), Key32, iv), Bytes(16, 0));
}

TEST(Encrypter, StringFormsUseUtf8AndBase64) {
    const Bytes iv = Sequence(32);
    const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";  // "café 日本"
    const std::string base64 = Encrypter::Encrypt(text, Key32, iv);
    EXPECT_EQ(base64.size(), 44u);  // one 32-byte block
    const std::string back = Encrypter::Decrypt(base64, Key32, iv);
    ASSERT_EQ(back.size(), 32u);
    EXPECT_EQ(back.substr(0, text.size()), text);
    // The text is 12 bytes in UTF-8, so 20 NULs follow it.
    EXPECT_EQ(back.substr(text.size()), std::string(32 - text.size(), '\0'));
    EXPECT_EQ(Encrypter::Encrypt(std::string_view(), Key32, iv), "");

    // QUJD is well-formed Base64 for three bytes, so it gets past the decoder and fails on block
    // length instead. The others break the strict form.
    for (const char* bad : {"not base64", "QUJD", "QUJDRA=", "QUJD\nRA==", "QUJDRA==="}) {
        EXPECT_EQ(ErrorOf([&] { Encrypter::Decrypt(std::string_view(bad), Key32, iv); }),
                  std::string_view(bad) == "QUJD" ? CryptoError::InvalidLength : CryptoError::InvalidBase64)
            << bad;
    }
}

TEST(Encrypter, IVsAreFreshAndSized) {
    EXPECT_EQ(Encrypter::GetIV().size(), 32u);
    EXPECT_EQ(Encrypter::GetIV(192).size(), 24u);
    EXPECT_EQ(Encrypter::GetIV(128).size(), 16u);
    EXPECT_EQ(Encrypter::GetIVForAES().size(), 16u);
    EXPECT_NE(Encrypter::GetIV(), Encrypter::GetIV());
    EXPECT_NE(Encrypter::GetIVForAES(), Encrypter::GetIVForAES());
    // Without an IV the Rijndael form draws its own: same length, different cipher text every time.
    const Bytes plain = Sequence(40);
    const Bytes a = Encrypter::Encrypt(plain, Key16), b = Encrypter::Encrypt(plain, Key16);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
}

TEST(Encrypter, CallsFromManyThreadsAgree) {
    const Bytes iv16 = Sequence(16), iv32 = Sequence(32), plain = Sequence(100);
    const Bytes aes = Encrypter::EncryptByAES(plain, Key32, iv16);
    const Bytes rijndael = Encrypter::Encrypt(plain, Key32, iv32);
    std::vector<std::thread> threads;
    // Sized up front with one element per thread: no two threads write the same int and nothing
    // reallocates, so no lock is needed.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (Encrypter::EncryptByAES(plain, Key32, iv16) != aes) ++failures[std::size_t(t)];
                if (Encrypter::Encrypt(plain, Key32, iv32) != rijndael) ++failures[std::size_t(t)];
                if (Encrypter::DecryptByAES(aes, Key32, iv16).size() != aes.size())
                    ++failures[std::size_t(t)];
            }
        });
    // Joining first makes the counts visible here, and a std::thread destroyed while joinable
    // would end the process.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace Zelk
