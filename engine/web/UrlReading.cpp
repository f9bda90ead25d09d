/*
 * Lets libcurl parse the URL without opening a connection, and turns a failure into a reason with
 * static storage, which callers need not free.
 */
#include "engine/web/UrlReading.h"

#include <curl/curl.h>

#include <memory>

namespace Engine::Web {

const char* ClientCannotRead(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed) return "cannot be read (out of memory)";
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "is not a URL the HTTP client can read (host or port)";
    return nullptr;
}

}  // namespace Engine::Web
