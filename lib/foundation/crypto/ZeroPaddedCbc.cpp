/*
 * Encrypts and decrypts with Rijndael in CBC mode, at a block size the caller chooses. Each call
 * builds its own cipher, copies the input into a new vector and runs the cipher in place on that
 * copy, so the caller's data is left alone. Encryption rounds the copy up to whole blocks, while
 * decryption keeps the length it was given.
 */
#include "lib/foundation/crypto/ZeroPaddedCbc.h"

#include <cstring>
#include <string>

#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/Rijndael.h"
#include "lib/foundation/crypto/SecureRandom.h"

namespace Zelk::CryptoDetail {

// The text in what names the checked setting in the message. The accepted sizes divide evenly: 192
// bits give 24 bytes.
std::size_t RijndaelSizeBytes(int bits, const char* what) {
    if (bits != 128 && bits != 192 && bits != 256)
        throw CryptoException(
            CryptoError::InvalidBlockSize,
            std::string(what) + " must be 128, 192 or 256 bits, got " + std::to_string(bits));
    return std::size_t(bits / 8);
}

std::vector<std::uint8_t> EncryptZeroPadded(std::span<const std::uint8_t> key, std::size_t blockBytes,
                                            std::optional<std::span<const std::uint8_t>> iv,
                                            std::span<const std::uint8_t> data) {
    const Rijndael cipher(key, blockBytes);
    // Lives at function scope because chain only views it and is still read by EncryptCbc below.
    // It has room for the largest block; just the first blockBytes are used.
    std::uint8_t randomIV[Rijndael::MaxBlockBytes];
    std::span<const std::uint8_t> chain;
    if (iv) {
        chain = *iv;
    } else {
        SecureRandom::Fill(std::span(randomIV, blockBytes));
        chain = std::span(randomIV, blockBytes);
    }
    // CBC combines the IV with the first block, so the lengths must agree. A random IV fits by
    // construction; this check is for the caller's.
    if (chain.size() != blockBytes)
        throw CryptoException(CryptoError::InvalidIV, "IV must be " + std::to_string(blockBytes) +
                                                          " bytes, got " + std::to_string(chain.size()));
    // An aligned plaintext (also the empty one) gets no padding block.
    std::vector<std::uint8_t> out((data.size() + blockBytes - 1) / blockBytes * blockBytes, 0);
    // With 16-byte blocks, 17 bytes of data get a 32-byte out whose last 15 bytes stay zero. The
    // guard keeps an empty span's possibly null pointer away from memcpy.
    if (!data.empty()) std::memcpy(out.data(), data.data(), data.size());
    cipher.EncryptCbc(chain, out, out);
    return out;
}

// The padding zeros stay in the result, since nothing in the data tells them from zeros of the
// plaintext. A caller that needs the exact length must know it from elsewhere.
std::vector<std::uint8_t> DecryptZeroPadded(std::span<const std::uint8_t> key, std::size_t blockBytes,
                                            std::optional<std::span<const std::uint8_t>> iv,
                                            std::span<const std::uint8_t> data) {
    const Rijndael cipher(key, blockBytes);
    if (!iv)
        throw CryptoException(CryptoError::InvalidIV, "decryption needs the IV the data was encrypted with");
    std::vector<std::uint8_t> out(data.begin(), data.end());
    cipher.DecryptCbc(*iv, out, out);  // checks IV and length before touching out
    return out;
}

}  // namespace Zelk::CryptoDetail
