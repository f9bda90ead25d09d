#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::Network {

// How a shared key text keys the envelope: its first 32 characters are the AES-256 key, the whole
// text is the HMAC-SHA-256 key.
class NetworkKeys {
public:
    static constexpr size_t AesKeyCharacters = 32;
    // The AES key, or nullopt when the text is shorter than 32 characters or its first 32
    // characters are not 32 bytes (a character past ASCII among them).
    static std::optional<std::string> AesKey(std::string_view sharedKey);
};

}  // namespace Zelk::Network
