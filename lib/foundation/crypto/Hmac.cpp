/*
 * Computes HMAC-SHA-256 digests through OpenSSL's one-shot call and compares digests. The text
 * overload only reinterprets its characters as bytes and hands over to the span overload, so both
 * share one failure check.
 */
#include "lib/foundation/crypto/Hmac.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "lib/foundation/crypto/CryptoException.h"

namespace Zelk {

Hmac::Sha256Digest Hmac::Sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // A null key pointer with zero length makes OpenSSL treat the key as missing.
    static const std::uint8_t empty = 0;
    // OpenSSL reports failure with a null result; the length check also confirms that the whole
    // array was filled.
    if (HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), int(key.size()), data.data(), data.size(),
             digest.data(), &length) == nullptr ||
        length != digest.size())
        throw CryptoException(CryptoError::Platform, "HMAC-SHA-256 failed");
    return digest;
}

Hmac::Sha256Digest Hmac::Sha256(std::string_view key, std::string_view data) {
    return Sha256(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                  std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

bool Hmac::Equals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
    // The sizes must be compared first, because CRYPTO_memcmp reads a.size() bytes from both
    // sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Zelk
