/*
 * Builds HTTP data as lazy views. A wrapper holds its source by shared pointer and calls it on
 * each read, so conversions and header additions run again every time, and the additions change
 * the source's own dictionary. Share put on top of such a chain makes body and headers each be
 * computed once. AddHash and AddContentLength instead read the body immediately to work out their
 * header's value.
 */
#include "lib/network/HttpData.h"

#include "lib/foundation/core/ArgumentException.h"
#include "lib/foundation/crypto/Hmac.h"
#include "lib/network/NetworkException.h"

namespace Zelk::Network {

SimpleHttpData::SimpleHttpData(std::optional<Bytes> b, std::shared_ptr<HeaderDictionary> header,
                               std::optional<std::string> t)
    : headers(std::move(header)), text(std::move(t)) {
    // Checked before the header, so if both are missing the error names "body".
    if (!b) throw ArgumentNullException("body");
    if (!headers) throw ArgumentNullException("header");
    body = std::move(*b);
}

std::string SimpleHttpData::ToString() {
    return text ? *text : "[SimpleRequestData]";
}

AnonymousHttpData::AnonymousHttpData(BodyGetter body, HeadersGetter headers, TextGetter text)
    : getBody(std::move(body)), getHeaders(std::move(headers)), toString(std::move(text)) {
    // The text getter is not checked, since FromWWW creates data without one.
    if (!getBody) throw ArgumentNullException("getBody");
    if (!getHeaders) throw ArgumentNullException("getHeaders");
}

namespace {
void AddTo(HeaderDictionary& headers, const std::string& key, const std::string& value) {
    for (const auto& [name, v] : headers.Fields()) {
        // The comparison is exact, so an existing "hash" does not stop "Hash" here.
        if (name == key)
            throw ArgumentException("An item with the same key has already been added. Key: " + key, "key");
    }
    headers.Add(key, value);
}

std::function<std::string()> TextOf(const HttpDataPtr& data) {
    return [data] { return data->ToString(); };
}

const char HexDigits[] = "0123456789abcdef";
}  // namespace

HttpDataPtr HttpData::Create(AnonymousHttpData::BodyGetter getData,
                             AnonymousHttpData::HeadersGetter getHeaders,
                             AnonymousHttpData::TextGetter toString) {
    return std::make_shared<AnonymousHttpData>(std::move(getData), std::move(getHeaders),
                                               std::move(toString));
}

HttpDataPtr HttpData::AddHeader(HttpDataPtr reqData, std::string key, std::string value) {
    HttpDataPtr in = reqData;
    return Create([in] { return in->GetBody(); },
                  [in, key, value]() -> HeaderDictionary& {
                      HeaderDictionary& h = in->GetHeaders();
                      AddTo(h, key, value);
                      return h;
                  },
                  TextOf(in));
}

HttpDataPtr HttpData::Select(HttpDataPtr reqData, ByteConverter converter) {
    HttpDataPtr in = reqData;
    // A converter with random output gives different bytes on each read unless Share is applied
    // over it.
    return Create([in, converter] { return converter(in->GetBody()); },
                  [in]() -> HeaderDictionary& { return in->GetHeaders(); }, TextOf(in));
}

HttpDataPtr HttpData::SelectAndAddHeader(HttpDataPtr reqData, ByteConverter converter, std::string key,
                                         std::string value) {
    return AddHeader(Select(std::move(reqData), std::move(converter)), std::move(key), std::move(value));
}

HttpDataPtr HttpData::Share(HttpDataPtr reqData) {
    struct Cache {
        std::optional<Bytes> body;
        // Not owned: both getters capture the source, which keeps it alive as long as the view
        // exists.
        HeaderDictionary* headers = nullptr;
    };
    auto cache = std::make_shared<Cache>();
    HttpDataPtr in = reqData;
    return Create(
        [in, cache] {
            // Stored only after GetBody returns, so a read that throws leaves the cache empty and
            // the next one tries again.
            if (!cache->body) cache->body = in->GetBody();
            return *cache->body;
        },
        [in, cache]() -> HeaderDictionary& {
            if (!cache->headers) cache->headers = &in->GetHeaders();
            return *cache->headers;
        },
        TextOf(in));
}

std::string HttpData::Signature(const std::string& sharedKey, const Bytes& body) {
    const Hmac::Sha256Digest digest = Hmac::Sha256(std::string_view(sharedKey), std::string_view(body));
    std::string hex(digest.size() * 2, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        // The high half of the byte comes first: 0xa5 becomes "a5", and 32 bytes become 64
        // characters.
        hex[2 * i] = HexDigits[digest[i] >> 4];
        hex[2 * i + 1] = HexDigits[digest[i] & 15];
    }
    return hex;
}

HttpDataPtr HttpData::AddHash(HttpDataPtr req, const std::string& sharedKey) {
    // Computed now, over the bytes of this read. The hash matches what is sent only if later reads
    // return the same bytes.
    std::string signature;
    try {
        signature = Signature(sharedKey, req->GetBody());
    } catch (const NetworkException&) {
        // Keeps the type of an earlier failure such as FailedEncrypt, which the broader handler
        // below would turn into CreateHash.
        throw;
    } catch (const std::exception&) {
        throw NetworkException(ClientErrorType::CreateHash);
    }
    return AddHeader(std::move(req), "hash", std::move(signature));
}

HttpDataPtr HttpData::AddContentLength(HttpDataPtr reqData) {
    const std::string length = std::to_string(reqData->GetBody().size());
    return AddHeader(std::move(reqData), "Content-Length", length);
}

HttpDataPtr HttpData::FromWWW(const Engine::Web::WebRequest& www) {
    // Headers and body are copied, so the result does not refer back to the request.
    auto headers = std::make_shared<HeaderDictionary>(www.ResponseHeaders());
    Bytes body = www.Body();
    return Create([body] { return body; }, [headers]() -> HeaderDictionary& { return *headers; });
}

}  // namespace Zelk::Network
