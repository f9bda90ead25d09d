#pragma once
#include <string>

namespace Engine::Web {

// Whether the platform's HTTP client reads `url` (its host and port): null when it does, else why
// not, as the end of a sentence about the URL. libcurl's URL parser on the desktop, the browser's
// in a page.
const char* ClientCannotRead(const std::string& url);

}  // namespace Engine::Web
