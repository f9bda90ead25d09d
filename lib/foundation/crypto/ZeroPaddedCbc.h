#pragma once
// Internal to zelk_crypto: the zero-padded Rijndael CBC shared by Encrypter and EncrypterExtension.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Zelk::CryptoDetail {

// Bits (128, 192, 256) to bytes; throws CryptoException(InvalidBlockSize) otherwise.
std::size_t RijndaelSizeBytes(int bits, const char* what);

// An absent IV means a random one (encryption only). Throws CryptoException on bad sizes.
std::vector<std::uint8_t> EncryptZeroPadded(std::span<const std::uint8_t> key, std::size_t blockBytes,
                                            std::optional<std::span<const std::uint8_t>> iv,
                                            std::span<const std::uint8_t> data);
std::vector<std::uint8_t> DecryptZeroPadded(std::span<const std::uint8_t> key, std::size_t blockBytes,
                                            std::optional<std::span<const std::uint8_t>> iv,
                                            std::span<const std::uint8_t> data);

}  // namespace Zelk::CryptoDetail
