/*
 * Names the fields of the stored record and makes random identifiers by fixing a few bits in 16
 * random bytes and writing them as hex.
 */
#include "lib/network/NetworkSaveData.h"

#include "lib/foundation/crypto/SecureRandom.h"

namespace Zelk::Network {

void NetworkSaveData::Serialize(Engine::Archive& ar) {
    ar.Field("uuid", uuid);
    ar.Field("userId", userId);
    ar.Field("password", password);
}

std::string NetworkSaveData::NewUUID() {
    std::vector<uint8_t> b = SecureRandom::Bytes(16);
    // The low four bits stay random: 0xab becomes 0x4b.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        // Counted in bytes: four bytes fill the first eight digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

}  // namespace Zelk::Network
