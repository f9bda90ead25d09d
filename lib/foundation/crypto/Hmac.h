#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Zelk {

// Keyed hashes (OpenSSL). Stateless; any thread.
class Hmac {
public:
    using Sha256Digest = std::array<std::uint8_t, 32>;

    // HMAC-SHA-256 (RFC 2104); any key length. Throws CryptoException(Platform) if OpenSSL fails.
    static Sha256Digest Sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
    static Sha256Digest Sha256(std::string_view key, std::string_view data);
    // Compares in time that depends on the lengths only, for checking received digests.
    static bool Equals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;
};

}  // namespace Zelk
