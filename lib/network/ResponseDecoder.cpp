/*
 * Builds response decoders by wrapping: an outer decoder transforms the HTTP data and hands it to
 * the one inside, with JsonDecoder as the usual innermost. The result parses into a type only when
 * Get is called. CheckHashSHA256, DecompressedByGZip and Decrypt undo the request chain in
 * reverse, so the signature has to be checked on the body before it is unpacked.
 */
#include "lib/network/ResponseDecoder.h"

#include "engine/base/Gzip.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"
#include "lib/foundation/crypto/Hmac.h"
#include "lib/network/NetworkKeys.h"

namespace Zelk::Network {

DecodedDataPtr AnonymousResponseDecoder::Decode(HttpDataPtr resData) {
    // Copies of the functions are captured instead of `this`, so the decoded data may outlive its
    // decoder. The decode function runs again at each Get.
    auto decode = decoder;
    auto text = toString;
    return DecodedData::Create(
        [decode, resData](const DecodeTarget& t) { return decode(resData, t); },
        [text, resData] { return text ? text(resData) : std::string("[AnonymousDecodedData]"); });
}

DecodedDataPtr JsonDecoder::Decode(HttpDataPtr resData) {
    // The body is computed here, so a failure in a lazy conversion surfaces from Decode and not
    // from a later Get. A 20-character text from 32 bytes of cipher text arrives with 12 zeros,
    // which the loop removes.
    auto json = std::make_shared<std::string>(resData->GetBody());
    // Decryption leaves zeros where the padding was.
    while (!json->empty() && json->back() == '\0') json->pop_back();
    return DecodedData::Create([json](const DecodeTarget& t) { return t.fromJson(*json); },
                               [json] { return *json; });
}

ResponseDecoderPtr ResponseDecorder::Create(AnonymousResponseDecoder::DecodeFunction decoder,
                                            AnonymousResponseDecoder::TextFunction toString) {
    return std::make_shared<AnonymousResponseDecoder>(std::move(decoder), std::move(toString));
}

// The step added last runs first: wrapping JSON with decryption and then with decompression gives
// decompress, decrypt, parse.
ResponseDecoderPtr ResponseDecorder::ComposeRight(ResponseDecoderPtr src,
                                                  ComposeRightResponseDecoder::Convertor convertor) {
    return std::make_shared<ComposeRightResponseDecoder>(std::move(convertor), std::move(src));
}

ResponseDecoderPtr ResponseDecorder::ComposeRightBody(ResponseDecoderPtr src,
                                                      HttpData::ByteConverter convertor) {
    return std::make_shared<ComposeRightBodyResponseDecoder>(std::move(convertor), std::move(src));
}

// The key is fixed when the decoder is built; ResponseDecoderWithActivity instead reads the
// current one at each decode.
ResponseDecoderPtr ResponseDecorder::AddCheckingHashSHA256(ResponseDecoderPtr src, std::string sharedKey) {
    return ComposeRight(std::move(src), [sharedKey](HttpDataPtr data) {
        return CheckHashSHA256(std::move(data), sharedKey);
    });
}

ResponseDecoderPtr ResponseDecorder::Do(ResponseDecoderPtr src, std::function<void(HttpDataPtr)> action) {
    // The data passes through unchanged, but an exception from the action stops the decoding.
    return ComposeRight(std::move(src), [action](HttpDataPtr data) {
        action(data);
        return data;
    });
}

HttpDataPtr ResponseDecorder::CheckHashSHA256(HttpDataPtr src, const std::string& sharedKey) {
    std::string computed;
    std::optional<std::string> received;
    try {
        received = src->GetHeaders().Find(HashHeader);
        // A missing header fails before any signature is computed.
        if (!received) throw NetworkException(ClientErrorType::InvalidResponseHash);
        computed = HttpData::Signature(sharedKey, src->GetBody());
    } catch (const NetworkException&) {
        throw;
    } catch (const std::exception&) {
        // Any other failure, such as one while the body is computed, also counts as a bad
        // signature, so callers see a single error type.
        throw NetworkException(ClientErrorType::InvalidResponseHash);
    }
    const auto* a = reinterpret_cast<const uint8_t*>(received->data());
    const auto* b = reinterpret_cast<const uint8_t*>(computed.data());
    if (Hmac::Equals({a, received->size()}, {b, computed.size()})) return src;
    if (BasicConfig::DebugModeEnabled()) {
        ZelkDebug::LogError("Conflicted Hash: [Server] != [Client]\n" + *received + "!=" + computed);
    }
    throw NetworkException(ClientErrorType::InvalidResponseHash);
}

Bytes ResponseDecorder::DecompressedByGZip(const Bytes& buffer) {
    Bytes out;
    // The cap is 64 MiB, 67,108,864 bytes.
    if (Engine::Gzip::Decompress(buffer, MaxInflatedBytes, out) != Engine::GzipStatus::Ok) {
        throw NetworkException(ClientErrorType::FailedDecompress);
    }
    return out;
}

Bytes ResponseDecorder::Decrypt(const Bytes& before, const std::string& sharedKey) {
    try {
        const std::optional<std::string> aesKey = NetworkKeys::AesKey(sharedKey);
        if (!aesKey) throw NetworkException(ClientErrorType::FailedDecrypt);
        // Line breaks are allowed, as a wrapping encoder on the server side writes them.
        const std::vector<uint8_t> raw = Base64::DecodeSkippingWhitespace(before);
        // Shorter input cannot hold the IV, and the subtraction below would wrap.
        if (raw.size() < 16) throw NetworkException(ClientErrorType::FailedDecrypt);
        // Both spans point into `raw`, which must stay alive and unchanged until decryption ends.
        // Of 48 bytes, 16 are the IV and 32 the cipher text.
        const std::span<const uint8_t> iv(raw.data(), 16);
        const std::span<const uint8_t> cipher(raw.data() + 16, raw.size() - 16);
        const Encrypter::Bytes plain = Encrypter::DecryptByAES(cipher, *aesKey, iv, 128);
        return Bytes(plain.begin(), plain.end());
    } catch (const NetworkException&) {
        throw;
    } catch (const std::exception&) {
        throw NetworkException(ClientErrorType::FailedDecrypt);
    }
}

}  // namespace Zelk::Network
