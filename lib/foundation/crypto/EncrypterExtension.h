#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {

// Password-based Rijndael-CBC with zero padding: key and IV both come from PBKDF2-HMAC-SHA-1 (1,000
// iterations) over the password's and the salt's UTF-8 bytes, key first, IV next from one output stream,
// so the same password and salt always give the same cipher text. keySize and blockSize are bits (128,
// 192 or 256); the salt must be at least 8 bytes. Decryption returns as many bytes as the cipher text,
// padding zeros included. Failures throw CryptoException. Stateless; any thread.
class EncrypterExtension {
public:
    static constexpr int Iterations = 1000;
    static constexpr std::size_t MinSaltBytes = 8;

    using Bytes = std::vector<std::uint8_t>;
    using ByteView = std::span<const std::uint8_t>;

    static std::string EncryptByPassword(std::string_view password, std::string_view salt,
                                         std::string_view prmToEncrypt, int keySize = 256,
                                         int blockSize = 256);
    static Bytes EncryptByPassword(std::string_view password, std::string_view salt, ByteView toEncrypt,
                                   int keySize = 256, int blockSize = 256);
    // prmToDecrypt is strict Base64; the result may end in NUL characters.
    static std::string DecryptByPassword(std::string_view password, std::string_view salt,
                                         std::string_view prmToDecrypt, int keySize = 256,
                                         int blockSize = 256);
    static Bytes DecryptByPassword(std::string_view password, std::string_view salt, ByteView toDecrypt,
                                   int keySize = 256, int blockSize = 256);
};

}  // namespace Zelk
