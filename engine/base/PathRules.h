#pragma once
#include <string>
#include <string_view>

namespace Engine {

// Checks a relative path that comes from outside (a bundle name, an asset path inside a bundle)
// before it is joined to a URL, a folder or a cache root, so that it cannot leave that root or
// change what the joined text means. Refused: an empty path; a leading "/"; empty, "." or ".."
// segments (so no "//" and no trailing "/"); "\", NUL, "?", "#", "%" (a URL reader would decode
// "%2e%2e" to "..") and control characters.
// Returns false and sets `why` (when given) to a short reason.
bool IsSafeRelativePath(std::string_view path, std::string* why = nullptr);

// ASCII lower case, as bundle and asset names are compared.
std::string ToLowerAscii(std::string_view text);

}  // namespace Engine
