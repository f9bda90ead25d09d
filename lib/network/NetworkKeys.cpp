/*
 * Cuts the AES key from the front of a shared key text, refusing short texts and non-ASCII bytes
 * there; later bytes are not checked.
 */
#include "lib/network/NetworkKeys.h"

namespace Zelk::Network {

std::optional<std::string> NetworkKeys::AesKey(std::string_view sharedKey) {
    if (sharedKey.size() < AesKeyCharacters) return std::nullopt;
    std::string_view head = sharedKey.substr(0, AesKeyCharacters);
    for (char c : head) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    return std::string(head);
}

}  // namespace Zelk::Network
