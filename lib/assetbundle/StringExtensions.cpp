#include "lib/assetbundle/StringExtensions.h"

#include "lib/assetbundle/ArgumentException.h"

namespace Zelk::AssetBundle {

std::string StringExtensions::EscapeQueryPart(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xf];
        }
    }
    return out;
}

std::string StringExtensions::AddQueryString(std::string_view url, std::string_view key,
                                             const std::optional<std::string>& value) {
    if (key.empty()) throw ArgumentException("key is null or empty", "key");
    if (!value) throw ArgumentNullException("value");
    std::string out(url);
    out += url.find('?') == std::string_view::npos ? '?' : '&';
    out += EscapeQueryPart(key);
    out += '=';
    out += EscapeQueryPart(*value);
    return out;
}

std::string StringExtensions::AddQueryParameter(std::string_view url, const Parameters& parameters) {
    std::string out(url);
    // Works on the grown string, so pairs after the first find its '?'.
    for (const auto& [key, value] : parameters)
        if (value) out = AddQueryString(out, key, value);
    return out;
}

std::string StringExtensions::Combine(std::string_view url, std::string_view path,
                                      std::string_view delimiter) {
    if (url.empty() || path.empty() || delimiter.empty()) return {};
    const bool urlEnds = url.ends_with(delimiter);
    const bool pathStarts = path.starts_with(delimiter);
    std::string out(url);
    if (urlEnds && pathStarts)
        out += path.substr(delimiter.size());
    else if (urlEnds || pathStarts)
        out += path;
    else
        out.append(delimiter).append(path);
    return out;
}

}  // namespace Zelk::AssetBundle
