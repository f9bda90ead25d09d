#include "engine/web/UrlReading.h"

#include <emscripten/emscripten.h>

namespace Engine::Web {

// The browser's own URL parser: it refuses a port out of range and a host it cannot take.
EM_JS(int, plume_url_readable, (const char* url), {
    try {
        new URL(UTF8ToString(url));
        return 1;
    } catch (e) {
        return 0;
    }
});

const char* ClientCannotRead(const std::string& url) {
    return plume_url_readable(url.c_str()) ? nullptr : "is not a URL the HTTP client can read (host or port)";
}

}  // namespace Engine::Web
