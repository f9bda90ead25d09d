/*
 * Checks a base URL by plain text tests first and by the HTTP client's own parser last, and
 * reports the first test that fails. The order decides which reason a URL with several problems
 * gets.
 */
#include "engine/web/ServerUrl.h"

#include <cctype>

#include "engine/web/UrlReading.h"

namespace Engine::Web {
namespace {

// `prefix` must be lower case, because only `text` is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool IsServerUrl(std::string_view url, std::string* why) {
    // Sets the reason when the caller asked for one; the returned false lets each test end in one
    // statement.
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.empty()) return fail("is empty");
    std::string_view rest = url;
    if (StartsWithNoCase(rest, "http://"))
        rest.remove_prefix(7);
    else if (StartsWithNoCase(rest, "https://"))
        rest.remove_prefix(8);
    else
        return fail("must start with http:// or https://");
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return fail("holds a blank or control character");
    if (url.find_first_of("?#") != std::string_view::npos) return fail("holds a query or fragment");
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string_view::npos) return fail("holds a user name or password");
    if (authority.empty() || authority.front() == ':') return fail("has no host");
    // The client's own reading: a port out of range or a host it cannot take.
    if (const char* problem = ClientCannotRead(std::string(url))) return fail(problem);
    return true;
}

}  // namespace Engine::Web
