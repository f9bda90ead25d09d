#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Serialize.h"
#include "engine/rx/IDisposable.h"
#include "lib/foundation/core/ArgumentException.h"
#include "lib/network/HttpData.h"
#include "lib/network/NetworkActivity.h"

namespace Zelk::Network {

// Turns a request object into encoded HTTP data. Encoders are stateless; the data they return
// computes lazily (see HttpData).
template <typename T>
class IRequestEncoder {
public:
    virtual ~IRequestEncoder() = default;
    virtual HttpDataPtr Encode(const T& request) = 0;
};
template <typename T>
using RequestEncoderPtr = std::shared_ptr<IRequestEncoder<T>>;

template <typename T>
class AnonymousRequestEncoder : public IRequestEncoder<T> {
public:
    using EncodeFunction = std::function<HttpDataPtr(const T&)>;
    explicit AnonymousRequestEncoder(EncodeFunction f) : encode(std::move(f)) {}
    HttpDataPtr Encode(const T& request) override { return encode(request); }

private:
    EncodeFunction encode;
};

// The request as compact JSON (fields in declaration order) in UTF-8, with "Content-Type:
// application/json"; the text form is the JSON text. T has `void Serialize(Engine::Archive&)`
// (virtual for a base class).
template <typename T>
class JsonEncoder : public IRequestEncoder<T> {
public:
    HttpDataPtr Encode(const T& request) override {
        std::string json = Engine::JsonUtility::ToJson(request);
        auto headers = std::make_shared<HeaderDictionary>();
        headers->Add("Content-Type", "application/json");
        return std::make_shared<SimpleHttpData>(json, std::move(headers), json);
    }
};

// Combinators on encoders. Each returns a new encoder whose Encode runs the input's first. Absent
// arguments fail at once with ArgumentNullException naming them, in the order listed.
class RequestEncoder {
public:
    using ByteConverter = HttpData::ByteConverter;
    using DataConverter = std::function<HttpDataPtr(HttpDataPtr)>;

    template <typename T>
    static RequestEncoderPtr<T> Create(std::function<HttpDataPtr(const T&)> encode) {
        if (!encode) throw ArgumentNullException("encode");
        return std::make_shared<AnonymousRequestEncoder<T>>(std::move(encode));
    }
    template <typename T>
    static RequestEncoderPtr<T> AddHeader(RequestEncoderPtr<T> encoder, std::optional<std::string> key,
                                          std::optional<std::string> value) {
        if (!encoder) throw ArgumentNullException("encoder");
        if (!key) throw ArgumentNullException("key");
        if (!value) throw ArgumentNullException("value");
        return Create<T>([encoder, k = *key, v = *value](const T& r) {
            return HttpData::AddHeader(encoder->Encode(r), k, v);
        });
    }
    template <typename T>
    static RequestEncoderPtr<T> Select(RequestEncoderPtr<T> encoder, ByteConverter converter) {
        if (!encoder) throw ArgumentNullException("encoder");
        if (!converter) throw ArgumentNullException("converter");
        return Create<T>(
            [encoder, converter](const T& r) { return HttpData::Select(encoder->Encode(r), converter); });
    }
    template <typename T>
    static RequestEncoderPtr<T> Select(RequestEncoderPtr<T> encoder, DataConverter converter) {
        if (!encoder) throw ArgumentNullException("encoder");
        if (!converter) throw ArgumentNullException("converter");
        return Create<T>([encoder, converter](const T& r) { return converter(encoder->Encode(r)); });
    }
    template <typename T>
    static RequestEncoderPtr<T> SelectAndAddHeader(RequestEncoderPtr<T> encoder, ByteConverter converter,
                                                   std::optional<std::string> key,
                                                   std::optional<std::string> value) {
        if (!encoder) throw ArgumentNullException("encoder");
        if (!converter) throw ArgumentNullException("converter");
        if (!key) throw ArgumentNullException("key");
        if (!value) throw ArgumentNullException("value");
        return Create<T>([encoder, converter, k = *key, v = *value](const T& r) {
            return HttpData::SelectAndAddHeader(encoder->Encode(r), converter, k, v);
        });
    }
    template <typename T>
    static RequestEncoderPtr<T> Share(RequestEncoderPtr<T> encoder) {
        if (!encoder) throw ArgumentNullException("encoder");
        return Create<T>([encoder](const T& r) { return HttpData::Share(encoder->Encode(r)); });
    }
    template <typename T>
    static RequestEncoderPtr<T> AddHash(RequestEncoderPtr<T> encoder, std::string sharedKey) {
        return Create<T>(
            [encoder, sharedKey](const T& r) { return HttpData::AddHash(encoder->Encode(r), sharedKey); });
    }
    template <typename T>
    static RequestEncoderPtr<T> AddContentLength(RequestEncoderPtr<T> encoder) {
        return Create<T>([encoder](const T& r) { return HttpData::AddContentLength(encoder->Encode(r)); });
    }

    // Per call: a fresh 16-byte IV, AES-256-CBC with PKCS #7 keyed by the first 32 characters of
    // the key, then the padded Base64 of IV and cipher text as ASCII bytes. A key shorter than 32
    // characters (or whose first 32 characters are not 32 bytes) or any other failure throws
    // NetworkException(FailedEncrypt).
    static ByteConverter CreateEncryptor(std::string sharedKey);
    // gzip (RFC 1952) of the whole input; a failure throws NetworkException(FailedCompress).
    static Bytes CompressByGZip(const Bytes& before);
};

// The standard chain for a shared key: JSON, encryption, gzip with "Accept-Encoding: gzip",
// signature ("hash"), each computed once (Share) at encoding time.
template <typename T>
RequestEncoderPtr<T> MakeStandardEncoder(const std::string& sharedKey) {
    RequestEncoderPtr<T> chain = std::make_shared<JsonEncoder<T>>();
    chain = RequestEncoder::Select<T>(
        chain, RequestEncoder::ByteConverter(RequestEncoder::CreateEncryptor(sharedKey)));
    chain = RequestEncoder::SelectAndAddHeader<T>(
        chain, RequestEncoder::ByteConverter(&RequestEncoder::CompressByGZip), std::string("Accept-Encoding"),
        std::string("gzip"));
    chain = RequestEncoder::Share<T>(chain);
    chain = RequestEncoder::AddHash<T>(chain, sharedKey);
    return RequestEncoder::Share<T>(chain);
}

// An encoder over the session state: rebuilt from `encoderBuilder(activity.SharedKey)` (plus a
// "sid" header while a session exists) at construction and at every change of the activity.
// The activity must outlive it.
template <typename T>
class RequestEncoderWithNetworkActivity : public IRequestEncoder<T> {
public:
    using Builder = std::function<RequestEncoderPtr<T>(const std::string& sharedKey)>;
    RequestEncoderWithNetworkActivity(NetworkActivity& activity, Builder encoderBuilder)
        : activity(activity), encoderBuilder(std::move(encoderBuilder)) {
        Rebuild();
        subscription = activity.AsObservable().Subscribe([this](NetworkActivity*) { Rebuild(); });
    }
    ~RequestEncoderWithNetworkActivity() override {
        if (subscription) subscription->Dispose();
    }
    RequestEncoderWithNetworkActivity(const RequestEncoderWithNetworkActivity&) = delete;
    RequestEncoderWithNetworkActivity& operator=(const RequestEncoderWithNetworkActivity&) = delete;

    HttpDataPtr Encode(const T& request) override { return encoder->Encode(request); }

private:
    void Rebuild() {
        RequestEncoderPtr<T> chain = encoderBuilder(activity.SharedKey());
        if (!activity.SessionId().empty())
            chain = RequestEncoder::AddHeader<T>(chain, "sid", activity.SessionId());
        encoder = std::move(chain);
    }
    NetworkActivity& activity;
    Builder encoderBuilder;
    RequestEncoderPtr<T> encoder;
    Engine::Rx::DisposablePtr subscription;
};

}  // namespace Zelk::Network
