/*
 * Converts between a record's JSON text and its stored form, with Encode and Decode as mirror
 * images. The IV travels in front of the cipher text, so Decode needs only the stored text and the
 * same key.
 */
#include "lib/foundation/save/SaveRecordCodec.h"

#include <exception>

#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"

namespace Zelk {
namespace {
constexpr int BlockBits = SaveRecordCodec::BlockByteSize * 8;
}

// The cipher and Base64 report their faults as exceptions; they stop here.
Status SaveRecordCodec::Encode(std::string_view json, std::string_view cipherKey, std::string& stored) {
    stored.clear();
    try {
        Encrypter::Bytes iv = Encrypter::GetIV(BlockBits);
        Encrypter::ByteView plain(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
        Encrypter::Bytes cipher = Encrypter::Encrypt(plain, cipherKey, Encrypter::ByteView(iv), BlockBits);
        // The cipher text is appended to the IV's own buffer: 33 bytes of JSON pad to 48 and make
        // 64 bytes before Base64.
        iv.insert(iv.end(), cipher.begin(), cipher.end());
        stored = Base64::Encode(iv);
        return Status::Ok();
    } catch (const std::exception& e) {
        return Status::InvalidArgument(e.what());
    }
}

Status SaveRecordCodec::Decode(std::string_view stored, std::string_view cipherKey, std::string& json) {
    json.clear();
    try {
        Encrypter::Bytes bytes = Base64::Decode(stored);
        // Checked before the views are cut, since subspan and first need at least 16 bytes.
        if (bytes.size() < static_cast<size_t>(BlockByteSize))
            return Status::Corruption("stored data is " + std::to_string(bytes.size()) +
                                      " bytes, shorter than the " + std::to_string(BlockByteSize) +
                                      "-byte IV");
        Encrypter::ByteView all(bytes);
        Encrypter::Bytes plain =
            Encrypter::Decrypt(all.subspan(BlockByteSize), cipherKey, all.first(BlockByteSize), BlockBits);
        // The padding length is not stored. Trailing zeros can be dropped because JSON text does
        // not end in a zero byte; other data could lose bytes here.
        size_t end = plain.size();
        while (end > 0 && plain[end - 1] == 0) --end;
        json.assign(reinterpret_cast<const char*>(plain.data()), end);
        return Status::Ok();
    } catch (const std::exception& e) {
        return Status::Corruption(e.what());
    }
}

}  // namespace Zelk
