#pragma once
#include <cstdint>
#include <string>

namespace Zelk::Network {

// Stored and sent as their integer values.
enum class NetworkType : int32_t {
    VM = 0,
    Dev = 1,
    Test = 2,
    QualityAssurance = 3,
    Staging = 4,
    Production = 5
};
enum class PlatformType : int32_t { Others = -1, Unknown = 0, IOS = 1, Android = 2, Kindle = 3 };
enum class ProtocolType : int32_t { Http = 0, Https = 1 };

// ErrorLevel = server result code / 10000 (truncated); levels outside 1..9 have no member.
enum class ErrorLevel : int32_t {
    None = 0,
    Warning = 1,
    Critical = 2,
    Others = 3,
    ClientUpdate = 4,
    Maintenance = 5,
    Ban = 6,
    Inquiry = 7,
    BreakSharedKey = 8,
    AccountNotFound = 9,
};

enum class ClientErrorType : int32_t {
    None = 0,
    Timeout = 1,
    NotFound = 2,
    WWW = 3,
    FailedEncrypt = 4,
    FailedCompress = 5,
    CreateHash = 6,
    InvalidResponseHeader = 7,
    InvalidResponseHash = 8,
    FailedDecompress = 9,
    FailedDecrypt = 10,
    FailedParse = 11,
    DisagreementResourceVersion = 12,
    Unknown = 13,
};

// Member names as the enumerations spell them ("Http", "Timeout"); a value without a member
// gives its number.
std::string ToString(NetworkType value);
std::string ToString(PlatformType value);
std::string ToString(ProtocolType value);
std::string ToString(ErrorLevel value);
std::string ToString(ClientErrorType value);

}  // namespace Zelk::Network
