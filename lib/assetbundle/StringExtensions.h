#pragma once
#include <fmt/format.h>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelk::AssetBundle {

// Joining URLs and paths, and adding query parameters. Stateless.
class StringExtensions {
public:
    // url + "?"|"&" + key=value, with key and value percent-encoded (letters, digits and "-._~"
    // stay as they are). An empty key throws ArgumentException("key is null or empty"); no value
    // (nullopt) throws ArgumentNullException naming "value".
    static std::string AddQueryString(std::string_view url, std::string_view key,
                                      const std::optional<std::string>& value);
    template <typename T>
    requires(!std::convertible_to<const T&, std::optional<std::string>>) static std::string
        AddQueryString(std::string_view url, std::string_view key, const T& value) {
        return AddQueryString(url, key, std::optional<std::string>(fmt::format("{}", value)));
    }

    // Pairs in their order; those without a value are skipped. No pairs left: the url unchanged.
    using Parameters = std::vector<std::pair<std::string, std::optional<std::string>>>;
    static std::string AddQueryParameter(std::string_view url, const Parameters& parameters);

    // One "/" (or "\") at the seam: "a/" + "/b", "a" + "b" and "a/" + "b" all give "a/b". Empty
    // when either part is empty.
    static std::string UrlCombine(std::string_view url, std::string_view path) {
        return Combine(url, path, "/");
    }
    static std::string PathCombine(std::string_view url, std::string_view path) {
        return Combine(url, path, "\\");
    }

    // Percent-encoding of everything but letters, digits and "-._~".
    static std::string EscapeQueryPart(std::string_view text);

private:
    static std::string Combine(std::string_view url, std::string_view path, std::string_view delimiter);
};

}  // namespace Zelk::AssetBundle
