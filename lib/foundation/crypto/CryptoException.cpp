/*
 * Builds the text that a crypto failure carries through what(), putting the name of its error kind
 * in front of the detail.
 */
#include "lib/foundation/crypto/CryptoException.h"

namespace Zelk {

// The base class is built before the member, so ErrorName must read the parameter here, for
// example giving "InvalidSalt: salt must be at least 8 bytes, got 7".
CryptoException::CryptoException(CryptoError error, const std::string& message)
    : std::runtime_error(std::string(ErrorName(error)) + ": " + message), error(error) {}

const char* CryptoException::ErrorName(CryptoError error) noexcept {
    switch (error) {
        case CryptoError::InvalidKey:
            return "InvalidKey";
        case CryptoError::InvalidIV:
            return "InvalidIV";
        case CryptoError::InvalidBlockSize:
            return "InvalidBlockSize";
        case CryptoError::InvalidLength:
            return "InvalidLength";
        case CryptoError::InvalidPadding:
            return "InvalidPadding";
        case CryptoError::InvalidBase64:
            return "InvalidBase64";
        case CryptoError::InvalidSalt:
            return "InvalidSalt";
        case CryptoError::Platform:
            return "Platform";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

}  // namespace Zelk
