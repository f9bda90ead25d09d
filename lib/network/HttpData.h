#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/HttpHeaders.h"
#include "engine/web/WebRequest.h"

namespace Zelk::Network {

// Bytes travel in std::string, as the transport and gzip carry them.
using Bytes = std::string;
// Header names to values in insertion order. Add of a name already present (exact spelling)
// fails, as a dictionary's Add does.
using HeaderDictionary = Engine::Web::HttpHeaders;

// Encoded HTTP data: a body and a mutable header dictionary, with a text form for logs.
class IHttpData {
public:
    virtual ~IHttpData() = default;
    virtual Bytes GetBody() = 0;
    // The same dictionary object on every call of one view; views may add to it.
    virtual HeaderDictionary& GetHeaders() = 0;
    virtual std::string ToString() = 0;
};
using HttpDataPtr = std::shared_ptr<IHttpData>;

// Fixed body and headers; both required (argument errors name "body" and "header").
class SimpleHttpData : public IHttpData {
public:
    SimpleHttpData(std::optional<Bytes> body, std::shared_ptr<HeaderDictionary> header,
                   std::optional<std::string> text = std::nullopt);
    Bytes GetBody() override { return body; }
    HeaderDictionary& GetHeaders() override { return *headers; }
    // The text, or "[SimpleRequestData]".
    std::string ToString() override;

private:
    Bytes body;
    std::shared_ptr<HeaderDictionary> headers;
    std::optional<std::string> text;
};

// Getters called on every read; body and headers getters required ("getBody", "getHeaders").
class AnonymousHttpData : public IHttpData {
public:
    using BodyGetter = std::function<Bytes()>;
    using HeadersGetter = std::function<HeaderDictionary&()>;
    using TextGetter = std::function<std::string()>;
    AnonymousHttpData(BodyGetter getBody, HeadersGetter getHeaders, TextGetter toString = nullptr);
    Bytes GetBody() override { return getBody(); }
    HeaderDictionary& GetHeaders() override { return getHeaders(); }
    // The text getter's result, or "[AnonymousRequestData]".
    std::string ToString() override { return toString ? toString() : "[AnonymousRequestData]"; }

private:
    BodyGetter getBody;
    HeadersGetter getHeaders;
    TextGetter toString;
};

// Operations on encoded data. Each returns a lazy view and leaves its input alone, except that
// AddHeader adds into the input's own dictionary at every read of the view's headers. Views keep
// the input's text form. Failures throw (ArgumentException for a missing argument,
// NetworkException for a failing stage).
class HttpData {
public:
    using ByteConverter = std::function<Bytes(const Bytes&)>;

    static HttpDataPtr Create(AnonymousHttpData::BodyGetter getData,
                              AnonymousHttpData::HeadersGetter getHeaders,
                              AnonymousHttpData::TextGetter toString = nullptr);
    static HttpDataPtr AddHeader(HttpDataPtr reqData, std::string key, std::string value);
    static HttpDataPtr Select(HttpDataPtr reqData, ByteConverter converter);
    static HttpDataPtr SelectAndAddHeader(HttpDataPtr reqData, ByteConverter converter, std::string key,
                                          std::string value);
    // Body computed on the first GetBody and headers on the first GetHeaders, then cached.
    static HttpDataPtr Share(HttpDataPtr reqData);
    // Signs the input's current body at once: header "hash" = lowercase hex HMAC-SHA-256 keyed by
    // the UTF-8 of the whole key. A failure throws NetworkException(CreateHash).
    static HttpDataPtr AddHash(HttpDataPtr req, const std::string& sharedKey);
    static HttpDataPtr AddContentLength(HttpDataPtr reqData);
    // A finished transfer's body and response headers; no text form.
    static HttpDataPtr FromWWW(const Engine::Web::WebRequest& www);

    // Lowercase hex HMAC-SHA-256 of `body` keyed by the whole `sharedKey`.
    static std::string Signature(const std::string& sharedKey, const Bytes& body);
};

}  // namespace Zelk::Network
