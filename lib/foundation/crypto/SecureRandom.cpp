/*
 * Draws from OpenSSL's generator in pieces whose length fits an int; Bytes only allocates and
 * delegates, so both entry points fail with the same exception.
 */
#include "lib/foundation/crypto/SecureRandom.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

#include "lib/foundation/crypto/CryptoException.h"

namespace Zelk {

void SecureRandom::Fill(std::span<std::uint8_t> out) {
    constexpr std::size_t Chunk = 1u << 30;  // RAND_bytes takes an int
    // An empty span skips the loop, so it succeeds without asking the generator for anything.
    for (std::size_t at = 0; at < out.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, out.size() - at);
        if (RAND_bytes(out.data() + at, int(n)) != 1) {
            // Covers the whole span, so chunks filled by earlier rounds do not outlive the
            // failure.
            OPENSSL_cleanse(out.data(), out.size());
            throw CryptoException(CryptoError::Platform, "random source failed");
        }
    }
}

std::vector<std::uint8_t> SecureRandom::Bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    Fill(out);
    return out;
}

}  // namespace Zelk
