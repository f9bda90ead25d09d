#include "lib/foundation/save/SaveRecordCodec.h"

#include <stdexcept>

#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"

namespace Zelk {
namespace {
constexpr int BlockBits = SaveRecordCodec::BlockByteSize * 8;
}

std::string SaveRecordCodec::Encode(std::string_view json, std::string_view cipherKey) {
    Encrypter::Bytes iv = Encrypter::GetIV(BlockBits);
    Encrypter::ByteView plain(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    Encrypter::Bytes cipher = Encrypter::Encrypt(plain, cipherKey, Encrypter::ByteView(iv), BlockBits);
    iv.insert(iv.end(), cipher.begin(), cipher.end());
    return Base64::Encode(iv);
}

std::string SaveRecordCodec::Decode(std::string_view stored, std::string_view cipherKey) {
    Encrypter::Bytes bytes = Base64::Decode(stored);
    if (bytes.size() < static_cast<size_t>(BlockByteSize))
        throw std::runtime_error("stored data is " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                                 std::to_string(BlockByteSize) + "-byte IV");
    Encrypter::ByteView all(bytes);
    Encrypter::Bytes plain = Encrypter::Decrypt(all.subspan(BlockByteSize), cipherKey,
                                                all.first(BlockByteSize), BlockBits);
    size_t end = plain.size();
    while (end > 0 && plain[end - 1] == 0) --end;
    return std::string(reinterpret_cast<const char*>(plain.data()), end);
}

}  // namespace Zelk
