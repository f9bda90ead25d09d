#include "lib/network/RequestEncoder.h"

#include "engine/base/Gzip.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"
#include "lib/network/NetworkException.h"
#include "lib/network/NetworkKeys.h"

namespace Zelk::Network {

RequestEncoder::ByteConverter RequestEncoder::CreateEncryptor(std::string sharedKey) {
    return [sharedKey](const Bytes& before) -> Bytes {
        try {
            const std::optional<std::string> aesKey = NetworkKeys::AesKey(sharedKey);
            if (!aesKey) throw NetworkException(ClientErrorType::FailedEncrypt);
            const Encrypter::Bytes iv = Encrypter::GetIVForAES(128);
            const auto* data = reinterpret_cast<const uint8_t*>(before.data());
            const Encrypter::Bytes cipher = Encrypter::EncryptByAES({data, before.size()}, *aesKey, iv);
            Encrypter::Bytes joined;
            joined.reserve(iv.size() + cipher.size());
            joined.insert(joined.end(), iv.begin(), iv.end());
            joined.insert(joined.end(), cipher.begin(), cipher.end());
            return Base64::Encode(joined);
        } catch (const NetworkException&) {
            throw;
        } catch (const std::exception&) {
            throw NetworkException(ClientErrorType::FailedEncrypt);
        }
    };
}

Bytes RequestEncoder::CompressByGZip(const Bytes& before) {
    try {
        return Engine::Gzip::Compress(before);
    } catch (const std::exception&) {
        throw NetworkException(ClientErrorType::FailedCompress);
    }
}

}  // namespace Zelk::Network
