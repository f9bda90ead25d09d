#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/Serialize.h"
#include "lib/network/HttpData.h"
#include "lib/network/NetworkActivity.h"
#include "lib/network/NetworkException.h"

namespace Zelk::Network {

// What Get<T>() asks of decoded data: the class wanted and how to fill one from JSON text.
struct DecodeTarget {
    const std::type_info* type = nullptr;
    // A std::shared_ptr<T> filled from the text; throws NetworkException(FailedParse).
    std::function<std::any(std::string_view json)> fromJson;

    template <typename T>
    static DecodeTarget For();
};

// Decoded content, typed on request.
class IDecodedData {
public:
    virtual ~IDecodedData() = default;
    // A new T filled from the content, or null when the content is absent. A result of another
    // class throws std::bad_any_cast; text that does not fit T throws NetworkException(FailedParse).
    template <typename T>
    std::shared_ptr<T> Get() {
        std::any result = GetAny(DecodeTarget::For<T>());
        if (!result.has_value()) return nullptr;
        return std::any_cast<std::shared_ptr<T>>(result);
    }
    virtual std::any GetAny(const DecodeTarget& target) = 0;
    virtual std::string ToString() = 0;
};
using DecodedDataPtr = std::shared_ptr<IDecodedData>;

class AnonymousDecodedData : public IDecodedData {
public:
    using Getter = std::function<std::any(const DecodeTarget&)>;
    AnonymousDecodedData(Getter getter, std::function<std::string()> toString = nullptr)
        : getter(std::move(getter)), toString(std::move(toString)) {}
    std::any GetAny(const DecodeTarget& target) override { return getter(target); }
    // toString(), or "[AnonymousDecodedData]".
    std::string ToString() override { return toString ? toString() : "[AnonymousDecodedData]"; }

private:
    Getter getter;
    std::function<std::string()> toString;
};

class DecodedData {
public:
    static DecodedDataPtr Create(AnonymousDecodedData::Getter getter,
                                 std::function<std::string()> toString = nullptr) {
        return std::make_shared<AnonymousDecodedData>(std::move(getter), std::move(toString));
    }
};

class IResponseDecoder {
public:
    virtual ~IResponseDecoder() = default;
    virtual DecodedDataPtr Decode(HttpDataPtr resData) = 0;
};
using ResponseDecoderPtr = std::shared_ptr<IResponseDecoder>;

class AnonymousResponseDecoder : public IResponseDecoder {
public:
    using DecodeFunction = std::function<std::any(HttpDataPtr, const DecodeTarget&)>;
    using TextFunction = std::function<std::string(HttpDataPtr)>;
    AnonymousResponseDecoder(DecodeFunction decoder, TextFunction toString)
        : decoder(std::move(decoder)), toString(std::move(toString)) {}
    DecodedDataPtr Decode(HttpDataPtr resData) override;

private:
    DecodeFunction decoder;
    TextFunction toString;
};

// src.Decode(convertor(resData)).
class ComposeRightResponseDecoder : public IResponseDecoder {
public:
    using Convertor = std::function<HttpDataPtr(HttpDataPtr)>;
    ComposeRightResponseDecoder(Convertor convertor, ResponseDecoderPtr src)
        : convertor(std::move(convertor)), src(std::move(src)) {}
    DecodedDataPtr Decode(HttpDataPtr resData) override { return src->Decode(convertor(std::move(resData))); }

private:
    Convertor convertor;
    ResponseDecoderPtr src;
};

// src.Decode(HttpData.Select(resData, convertor)).
class ComposeRightBodyResponseDecoder : public IResponseDecoder {
public:
    ComposeRightBodyResponseDecoder(HttpData::ByteConverter convertor, ResponseDecoderPtr src)
        : convertor(std::move(convertor)), src(std::move(src)) {}
    DecodedDataPtr Decode(HttpDataPtr resData) override {
        return src->Decode(HttpData::Select(std::move(resData), convertor));
    }

private:
    HttpData::ByteConverter convertor;
    ResponseDecoderPtr src;
};

// Reads the body at once as the JSON text (trailing NUL characters ignored); Get<T>() fills a new
// T from it with the engine's serializer. Text form: the JSON text.
class JsonDecoder : public IResponseDecoder {
public:
    DecodedDataPtr Decode(HttpDataPtr resData) override;
};

// deserializer.Decode(decompresser(activity.SharedKey, resData)): the key in force is read at
// decoding time. The activity must outlive the decoder.
class ResponseDecoderWithActivity : public IResponseDecoder {
public:
    using Decompresser = std::function<HttpDataPtr(const std::string& sharedKey, HttpDataPtr)>;
    ResponseDecoderWithActivity(NetworkActivity& activity, ResponseDecoderPtr deserializer,
                                Decompresser decompresser)
        : activity(activity), deserializer(std::move(deserializer)), decompresser(std::move(decompresser)) {}
    DecodedDataPtr Decode(HttpDataPtr resData) override {
        return deserializer->Decode(decompresser(activity.SharedKey(), std::move(resData)));
    }

private:
    NetworkActivity& activity;
    ResponseDecoderPtr deserializer;
    Decompresser decompresser;
};

// The decoder combinators (named as the library always spelled them).
class ResponseDecorder {
public:
    // Largest inflated body accepted (a gzip bomb stops here).
    static constexpr size_t MaxInflatedBytes = 64u << 20;
    static constexpr const char* HashHeader = "ZelkFHASH";

    static ResponseDecoderPtr Create(AnonymousResponseDecoder::DecodeFunction decoder,
                                     AnonymousResponseDecoder::TextFunction toString);
    static ResponseDecoderPtr ComposeRight(ResponseDecoderPtr src,
                                           ComposeRightResponseDecoder::Convertor convertor);
    static ResponseDecoderPtr ComposeRightBody(ResponseDecoderPtr src, HttpData::ByteConverter convertor);
    static ResponseDecoderPtr AddCheckingHashSHA256(ResponseDecoderPtr src, std::string sharedKey);
    static ResponseDecoderPtr Do(ResponseDecoderPtr src, std::function<void(HttpDataPtr)> action);

    // `src` itself when its "ZelkFHASH" header equals the lowercase hex HMAC-SHA-256 (key: the
    // whole shared key) of its raw body, compared in constant time; otherwise (or without the
    // header) throws NetworkException(InvalidResponseHash). In debug mode a mismatch is written to
    // the debug log as "Conflicted Hash".
    static HttpDataPtr CheckHashSHA256(HttpDataPtr src, const std::string& sharedKey);
    // The whole gzip payload, capped at MaxInflatedBytes; truncation, a bad CRC or size, trailing
    // junk or a larger payload throw NetworkException(FailedDecompress), never partial output.
    static Bytes DecompressedByGZip(const Bytes& buffer);
    // Base64 text of IV and AES-256-CBC cipher text -> the plaintext followed by the zeros that
    // replaced the padding (as long as the cipher text). Any failure throws FailedDecrypt.
    static Bytes Decrypt(const Bytes& before, const std::string& sharedKey);
};

template <typename T>
DecodeTarget DecodeTarget::For() {
    DecodeTarget target;
    target.type = &typeid(T);
    target.fromJson = [](std::string_view json) -> std::any {
        auto record = std::make_shared<T>();
        if (!Engine::JsonUtility::FromJsonOverwrite(json, *record))
            throw NetworkException(ClientErrorType::FailedParse);
        return record;
    };
    return target;
}

}  // namespace Zelk::Network
