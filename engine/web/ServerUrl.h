#pragma once
#include <string>
#include <string_view>

namespace Engine::Web {

// Whether `url` can be the base that request paths are appended to: "http://" or "https://", then
// a host (with an optional port) that the HTTP client reads the same way, and no user name or
// password (they would show wherever the URL is logged), query, fragment or blank. False with `why`
// saying what is wrong ("has no host"). Stateless; any thread.
bool IsServerUrl(std::string_view url, std::string* why = nullptr);

}  // namespace Engine::Web
