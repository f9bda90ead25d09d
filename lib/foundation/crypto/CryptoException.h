#pragma once
#include <stdexcept>
#include <string>

namespace Zelk {

enum class CryptoError {
    InvalidKey,        // key length is not 16, 24 or 32 bytes
    InvalidIV,         // IV missing where required, or not one block long
    InvalidBlockSize,  // block or key size (bits) the cipher form does not support
    InvalidLength,     // cipher text empty or not a whole number of blocks
    InvalidPadding,    // PKCS #7 padding does not check out (wrong key, IV or damaged data)
    InvalidBase64,     // text is not strict, padded Base64
    InvalidSalt,       // PBKDF2 salt shorter than 8 bytes
    Platform,          // OpenSSL or the random source failed
};

// Raised by the crypto helpers to their caller; no partial result is ever returned with it.
class CryptoException : public std::runtime_error {
public:
    CryptoException(CryptoError error, const std::string& message);
    CryptoError Error() const noexcept { return error; }
    static const char* ErrorName(CryptoError error) noexcept;

private:
    CryptoError error;
};

}  // namespace Zelk
