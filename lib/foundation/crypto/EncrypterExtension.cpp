/*
 * Encrypts and decrypts with a password by turning password and salt into a key and an IV, then
 * handing both to the zero-padding helpers in CryptoDetail. The text overloads only convert to and
 * from Base64 around the byte overloads. Each byte call derives its own key material in a local
 * object that is wiped on return, so nothing is kept between calls.
 */
#include "lib/foundation/crypto/EncrypterExtension.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>

#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/ZeroPaddedCbc.h"

namespace Zelk {
namespace {

std::span<const std::uint8_t> Utf8(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Key and IV derived together; wiped when it goes out of scope.
class DerivedKey {
public:
    // Sizes are checked before the salt, and both before the derivation, so bad arguments cost no
    // PBKDF2 rounds. The two size checks also cap the total at 32 + 32 bytes, the capacity of
    // material.
    DerivedKey(std::string_view password, std::string_view salt, int keySize, int blockSize) {
        keyBytes = CryptoDetail::RijndaelSizeBytes(keySize, "key size");
        blockBytes = CryptoDetail::RijndaelSizeBytes(blockSize, "block size");
        if (salt.size() < EncrypterExtension::MinSaltBytes)
            throw CryptoException(CryptoError::InvalidSalt,
                                  "salt must be at least 8 bytes, got " + std::to_string(salt.size()));
        // OpenSSL takes these lengths as int, so a larger size would change value in the casts
        // below.
        if (password.size() > INT_MAX || salt.size() > INT_MAX)
            throw CryptoException(CryptoError::InvalidKey, "password or salt too long");
        // PBKDF2 output is one stream: one derivation of both lengths equals two reads in a row.
        if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), Utf8(salt).data(), int(salt.size()),
                              EncrypterExtension::Iterations, EVP_sha1(), int(keyBytes + blockBytes),
                              material) != 1)
            throw CryptoException(CryptoError::Platform, "PBKDF2 failed");
    }
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about
    // to die.
    ~DerivedKey() { OPENSSL_cleanse(material, sizeof material); }
    // Without copies there is a single buffer to wipe, and spans handed out cannot outlive it
    // through a duplicate.
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    // Both views point into this object, so they are valid only while it lives.
    std::span<const std::uint8_t> Key() const { return {material, keyBytes}; }
    std::span<const std::uint8_t> IV() const { return {material + keyBytes, blockBytes}; }
    std::size_t BlockBytes() const { return blockBytes; }

private:
    // Holds the key, then the IV right behind it. A 128-bit key with a 256-bit block uses bytes 0
    // to 15 and 16 to 47, and the rest stays zero.
    std::uint8_t material[64] = {};
    std::size_t keyBytes = 0;
    std::size_t blockBytes = 0;
};

}  // namespace

std::string EncrypterExtension::EncryptByPassword(std::string_view password, std::string_view salt,
                                                  std::string_view prmToEncrypt, int keySize, int blockSize) {
    return Base64::Encode(EncryptByPassword(password, salt, Utf8(prmToEncrypt), keySize, blockSize));
}

EncrypterExtension::Bytes EncrypterExtension::EncryptByPassword(std::string_view password,
                                                                std::string_view salt, ByteView toEncrypt,
                                                                int keySize, int blockSize) {
    // A named local keeps the key and IV views valid until the result has been built; the
    // destructor wipes them afterwards.
    const DerivedKey derived(password, salt, keySize, blockSize);
    return CryptoDetail::EncryptZeroPadded(derived.Key(), derived.BlockBytes(), derived.IV(), toEncrypt);
}

std::string EncrypterExtension::DecryptByPassword(std::string_view password, std::string_view salt,
                                                  std::string_view prmToDecrypt, int keySize, int blockSize) {
    // The Base64 is decoded before the byte overload starts, so malformed text fails without
    // running the derivation.
    const Bytes plain = DecryptByPassword(password, salt, Base64::Decode(prmToDecrypt), keySize, blockSize);
    return std::string(plain.begin(), plain.end());
}

EncrypterExtension::Bytes EncrypterExtension::DecryptByPassword(std::string_view password,
                                                                std::string_view salt, ByteView toDecrypt,
                                                                int keySize, int blockSize) {
    // Both sizes must match those used to encrypt. 128/256 and 256/128 each derive the same 48
    // bytes, but split them at byte 16 and at byte 32.
    const DerivedKey derived(password, salt, keySize, blockSize);
    return CryptoDetail::DecryptZeroPadded(derived.Key(), derived.BlockBytes(), derived.IV(), toDecrypt);
}

}  // namespace Zelk
