#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {

// Symmetric encryption with a text key (its UTF-8 bytes, which must be 16, 24 or 32 bytes long and pick
// AES-128, -192 or -256) and a caller-given IV. Two forms, both CBC:
//  - Rijndael form (Encrypt, Decrypt, GetIV): 128-, 192- or 256-bit blocks, zero padding. Decryption
//    returns as many bytes as the cipher text, the padding zeros included.
//  - AES form (EncryptByAES, DecryptByAES, GetIVForAES): 128-bit blocks, PKCS #7 padding. Decryption
//    returns as many bytes as the cipher text: the plaintext, then zeros where the padding was.
// Cipher texts never include the IV. Sizes are in bits. Failures throw CryptoException and return
// nothing. Stateless; any thread.
class Encrypter {
public:
    static constexpr int DefaultKeySize = 256;
    static constexpr int DefaultBlockSize = 256;
    static constexpr int DefaultBlockSizeForAES = 128;

    using Bytes = std::vector<std::uint8_t>;
    using ByteView = std::span<const std::uint8_t>;

    // Base64 of Encrypt(bytes) of the text's UTF-8 bytes.
    static std::string Encrypt(std::string_view prmTextToEncrypt, std::string_view prmKey,
                               std::optional<ByteView> prmIV = std::nullopt,
                               int defaultBlockSize = DefaultBlockSize);
    // Without an IV a fresh random one is used and not returned, so the first block cannot be decrypted.
    static Bytes Encrypt(ByteView toEncrypt, std::string_view prmKey,
                         std::optional<ByteView> prmIV = std::nullopt,
                         int defaultBlockSize = DefaultBlockSize);
    // prmTextToDecrypt is strict Base64; the result may end in NUL characters (the zero padding).
    static std::string Decrypt(std::string_view prmTextToDecrypt, std::string_view prmKey,
                               std::optional<ByteView> prmIV = std::nullopt,
                               int defaultBlockSize = DefaultBlockSize);
    // Requires the IV (there is no way to decrypt without it); throws InvalidIV when absent.
    static Bytes Decrypt(ByteView toDecrypt, std::string_view prmKey,
                         std::optional<ByteView> prmIV = std::nullopt,
                         int defaultBlockSize = DefaultBlockSize);
    // defaultBlockSize / 8 fresh random bytes; 128, 192 or 256.
    static Bytes GetIV(int defaultBlockSize = DefaultBlockSize);

    // AES-CBC with PKCS #7; defaultBlockSize must be 128 and prmIV 16 bytes.
    static Bytes EncryptByAES(ByteView toEncrypt, std::string_view prmKey, ByteView prmIV,
                              int defaultBlockSize = DefaultBlockSizeForAES);
    // toDecrypt must be a non-empty multiple of 16 bytes with valid padding (else InvalidLength or
    // InvalidPadding; a wrong key or IV usually shows as bad padding).
    static Bytes DecryptByAES(ByteView toDecrypt, std::string_view prmKey, ByteView prmIV,
                              int defaultBlockSize = DefaultBlockSizeForAES);
    static Bytes GetIVForAES(int defaultBlockSize = DefaultBlockSizeForAES);
};

}  // namespace Zelk
