#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Zelk {

// Cryptographic random bytes from OpenSSL's DRBG (seeded by the OS). Any thread.
class SecureRandom {
public:
    // Throws CryptoException(Platform) when the generator cannot deliver; out is then wiped.
    static void Fill(std::span<std::uint8_t> out);
    static std::vector<std::uint8_t> Bytes(std::size_t count);
};

}  // namespace Zelk
