#pragma once
#include <string>

#include "engine/web/HttpHeaders.h"
#include "engine/web/WebRequest.h"

namespace Engine::Web {

struct HttpResponse {
    // A whole response arrived (any status). False: the transfer failed; see error.
    bool completed = false;
    bool timedOut = false;
    int status = 0;
    HttpHeaders headers;
    std::string body;
    // libcurl's text for a failed transfer, "HTTP 404 Not Found" for a status of 400 or more.
    std::string error;

    bool Ok() const { return completed && status >= 200 && status < 300; }
};

struct HttpClientOptions {
    // Seconds; 0 or less: no limit.
    float connectTimeoutSeconds = 10;
    float timeoutSeconds = 60;
    // -1: 8 for GET, none for PUT and POST.
    int maxRedirects = -1;
    // A body longer than this fails the call; 0: no cap.
    size_t maxBodyBytes = 64u << 20;
};

// A blocking HTTP client over libcurl's easy interface, for tools and for code that runs on a
// thread of its own. Sends exactly the given headers in order (no Expect, no default Content-Type)
// and never decodes the body. Any thread; each call is independent.
class HttpClient {
public:
    static HttpResponse Get(const std::string& url, const HttpHeaders& headers = {},
                            const HttpClientOptions& options = {});
    static HttpResponse Put(const std::string& url, const std::string& body, const HttpHeaders& headers = {},
                            const HttpClientOptions& options = {});
    static HttpResponse Post(const std::string& url, const std::string& body, const HttpHeaders& headers = {},
                             const HttpClientOptions& options = {});
    static HttpResponse Send(HttpMethod method, const std::string& url, const std::string& body,
                             const HttpHeaders& headers, const HttpClientOptions& options);
};

}  // namespace Engine::Web
