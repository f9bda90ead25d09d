/*
 * Performs one blocking transfer per Send call and returns its outcome as an HttpResponse rather
 * than throwing on HTTP or transfer errors. Send checks the headers, sets up an easy handle and
 * runs it; meanwhile libcurl calls OnHeader and OnBody, which fill the response through a Call on
 * Send's stack. Nothing is shared between calls apart from libcurl's global start-up.
 */
#include "engine/web/HttpClient.h"

#include <cmath>

#include "engine/web/CurlSetup.h"

namespace Engine::Web {
namespace {
struct Call {
    HttpResponse* response = nullptr;
    size_t cap = 0;
    bool capHit = false;
    int status = 0;
    std::string reason;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<Call*>(user);
    const size_t n = size * count;
    // Tested before appending, so the stored body never exceeds the cap: with a cap of 10 and 8
    // bytes held, 2 more fit but 3 are refused. Returning less than `n` makes libcurl abort the
    // transfer.
    if (c->cap > 0 && c->response->body.size() + n > c->cap) {
        c->capHit = true;
        return 0;
    }
    c->response->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<Call*>(user);
    const size_t n = size * count;
    ReadHeaderLine(std::string_view(data, n), c->response->headers, c->status, c->reason);
    return n;
}

}  // namespace

HttpResponse HttpClient::Send(HttpMethod method, const std::string& url, const std::string& body,
                              const HttpHeaders& headers, const HttpClientOptions& options) {
    HttpResponse response;
    EnsureCurlGlobalInit();
    std::string headerError;
    curl_slist* list = BuildHeaderList(headers, method != HttpMethod::Get, headerError);
    if (!headerError.empty()) {
        response.error = headerError;
        return response;
    }
    CURL* e = curl_easy_init();
    if (!e) {
        curl_slist_free_all(list);
        response.error = "Could not create a transfer";
        return response;
    }
    Call call;
    call.response = &response;
    call.cap = options.maxBodyBytes;
    // Zeroed so that an empty first byte later shows libcurl wrote no text. It must live until the
    // handle is cleaned up.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &call);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &call);
    // For PUT and POST the default of -1 becomes 0, which turns following off; passed through
    // unchanged it would mean 8.
    ApplyCommonOptions(e, false,
                       method == HttpMethod::Get ? options.maxRedirects : std::max(0, options.maxRedirects),
                       options.connectTimeoutSeconds, options.timeoutSeconds);
    ApplyMethod(e, method, body);
    if (list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

    const CURLcode code = curl_easy_perform(e);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        response.completed = true;
        response.status = static_cast<int>(status);
        if (response.status >= 400) {
            response.error = "HTTP " + std::to_string(response.status);
            if (!call.reason.empty()) response.error += " " + call.reason;
        }
    } else {
        // On failure the status stays 0, but headers and body keep whatever had already arrived.
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // libcurl reports the cap only as a generic write error, so the flag picks the clearer
        // message.
        if (call.capHit) {
            response.error = "Response body larger than " + std::to_string(options.maxBodyBytes) + " bytes";
        } else {
            response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        }
    }
    // The handle refers to the header list without copying it, so the list is freed after the
    // handle.
    curl_easy_cleanup(e);
    curl_slist_free_all(list);
    return response;
}

}  // namespace Engine::Web
