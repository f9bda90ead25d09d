// A page cannot wait for the network on its only thread: the blocking client refuses every call,
// saying so. Pages use WebRequest, which the frame loop drives.
#include "engine/web/HttpClient.h"

namespace Engine::Web {

HttpResponse HttpClient::Send(HttpMethod, const std::string&, const std::string&, const HttpHeaders&,
                              const HttpClientOptions&) {
    HttpResponse r;
    r.error = "Blocking requests are not available in a page";
    return r;
}

}  // namespace Engine::Web
