#pragma once
#include <string>
#include <string_view>

#include "lib/foundation/core/Status.h"

namespace Zelk {

// The stored form of a save record: Base64 of a fresh 16-byte IV followed by the record's JSON text
// encrypted with AES-CBC (128-bit blocks, zero padding) under the cipher key string. Stateless; any
// thread.
class SaveRecordCodec {
public:
    static constexpr int BlockByteSize = 16;

    // The stored form of `json` into `stored`. InvalidArgument when the cipher refuses the key (one
    // that is not 16, 24 or 32 bytes); `stored` is then empty.
    static Status Encode(std::string_view json, std::string_view cipherKey, std::string& stored);
    // The JSON text into `json`, padding zeros dropped. Corruption naming the fault (bad Base64,
    // shorter than the IV, not whole blocks, the cipher's own complaint); `json` is then empty.
    // Does not parse the JSON.
    static Status Decode(std::string_view stored, std::string_view cipherKey, std::string& json);
};

}  // namespace Zelk
