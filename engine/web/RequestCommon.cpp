// What the clients do the same on every platform: the GET, POST and PUT forms over Send, and a
// request's abort and progress.
#include <algorithm>

#include "engine/web/HttpClient.h"
#include "engine/web/WebRequest.h"

namespace Engine::Web {

// A GET has no body, so `{}` fills Send's body slot; options stay as the caller gave them,
// redirect limit included.
std::unique_ptr<WebRequest> WebRequest::Get(std::string url, HttpHeaders headers, WebRequestOptions options) {
    return Send(HttpMethod::Get, std::move(url), {}, std::move(headers), std::move(options));
}
// Strings are taken by value and moved on, so a caller that passes a temporary body pays for no
// copy here.
std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, HttpHeaders headers,
                                             WebRequestOptions options) {
    return Send(HttpMethod::Post, std::move(url), std::move(body), std::move(headers), std::move(options));
}
std::unique_ptr<WebRequest> WebRequest::Put(std::string url, std::string body, HttpHeaders headers,
                                            WebRequestOptions options) {
    return Send(HttpMethod::Put, std::move(url), std::move(body), std::move(headers), std::move(options));
}

// The HttpClient forms take references and hand back the HttpResponse itself, not a request object
// to pump.
HttpResponse HttpClient::Get(const std::string& url, const HttpHeaders& headers,
                             const HttpClientOptions& options) {
    return Send(HttpMethod::Get, url, {}, headers, options);
}
HttpResponse HttpClient::Put(const std::string& url, const std::string& body, const HttpHeaders& headers,
                             const HttpClientOptions& options) {
    return Send(HttpMethod::Put, url, body, headers, options);
}
HttpResponse HttpClient::Post(const std::string& url, const std::string& body, const HttpHeaders& headers,
                              const HttpClientOptions& options) {
    return Send(HttpMethod::Post, url, body, headers, options);
}

void WebRequest::Abort() {
    // A finished request keeps its result and error. PumpAll never queues an aborted request, so
    // no callback follows.
    if (!IsDone()) Finish(WebResult::Aborted, "Request aborted");
}

float WebRequest::DownloadProgress() const {
    // Done means 1 even after a failure or an abort.
    if (IsDone()) return 1;
    // Covers -1 (unknown) and an announced size of 0, which would otherwise divide by zero.
    if (bytesExpected <= 0) return 0;
    // 50 of 200 bytes gives 0.25; the cap holds if more bytes arrive than announced.
    return std::min(
        1.0f, static_cast<float>(static_cast<double>(bytesReceived) / static_cast<double>(bytesExpected)));
}

}  // namespace Engine::Web
