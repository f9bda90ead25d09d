// A page cannot wait for the network on its only thread: the blocking client refuses every call,
// saying so. Pages use WebRequest, which the frame loop drives.
#include "engine/web/HttpClient.h"

namespace Engine::Web {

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
HttpResponse HttpClient::Send(HttpMethod, const std::string&, const std::string&, const HttpHeaders&,
                              const HttpClientOptions&) {
    HttpResponse r;
    r.error = "Blocking requests are not available in a page";
    return r;
}

}  // namespace Engine::Web
