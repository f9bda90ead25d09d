#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zelk {

// The Rijndael block cipher with 128-, 192- or 256-bit blocks and keys (128-bit blocks are AES), and CBC
// over whole blocks. Uses AES-NI when the CPU has it, else 32-bit T-tables; neither branches on secrets.
// Immutable after construction, so one instance may be shared between threads. The key schedule is wiped
// on destruction.
class Rijndael {
public:
    enum class Backend { Auto, Portable };  // Portable forces the table code (tests, benchmarks)

    static constexpr std::size_t MaxBlockBytes = 32;

    // key: 16, 24 or 32 bytes; blockBytes: 16, 24 or 32. Throws CryptoException otherwise.
    Rijndael(std::span<const std::uint8_t> key, std::size_t blockBytes, Backend backend = Backend::Auto);
    ~Rijndael();
    Rijndael(const Rijndael&) = delete;
    Rijndael& operator=(const Rijndael&) = delete;

    std::size_t BlockBytes() const noexcept { return blockWords * 4; }
    int Rounds() const noexcept { return rounds; }
    bool UsesAesNi() const noexcept { return aesNi; }
    static bool CpuHasAesNi() noexcept;

    // One block; in and out are BlockBytes() long and may be the same buffer.
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept;

    // CBC without padding. iv is one block; in.size() is a multiple of BlockBytes() and out is as long
    // (in == out allowed). Throws CryptoException on a wrong IV or data length, before touching out.
    void EncryptCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                    std::span<std::uint8_t> out) const;
    void DecryptCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                    std::span<std::uint8_t> out) const;

private:
    void CheckCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                  std::span<std::uint8_t> out) const;

    // Round keys, one row of 8 column words per round, unused columns zero (the AES-NI code reads each
    // row as two 128-bit halves). dec holds the equivalent-inverse-cipher keys, indexed by round.
    alignas(16) std::uint32_t enc[15][8] = {};
    alignas(16) std::uint32_t dec[15][8] = {};
    int blockWords = 4;
    int rounds = 10;
    bool aesNi = false;
};

}  // namespace Zelk
