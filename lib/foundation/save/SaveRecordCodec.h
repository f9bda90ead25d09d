#pragma once
#include <string>
#include <string_view>

namespace Zelk {

// The stored form of a save record: Base64 of a fresh 16-byte IV followed by the record's JSON text
// encrypted with AES-CBC (128-bit blocks, zero padding) under the cipher key string. Stateless; any
// thread.
class SaveRecordCodec {
public:
    static constexpr int BlockByteSize = 16;

    // Throws CryptoException (e.g. a key that is not 16, 24 or 32 bytes).
    static std::string Encode(std::string_view json, std::string_view cipherKey);
    // The JSON text, padding zeros dropped. Throws CryptoException or std::runtime_error naming the
    // fault (bad Base64, shorter than the IV, not whole blocks). Does not parse the JSON.
    static std::string Decode(std::string_view stored, std::string_view cipherKey);
};

}  // namespace Zelk
