#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Network {

// Developer utilities comparing two JSON texts by keys or line by line, rendered as colour-tagged
// rich text for the on-screen log. Objects keep their members' order. Malformed JSON text throws
// nlohmann::json::parse_error (a developer's input, shown to the developer). Stateless.
class JsonDiffAnalyzer {
public:
    using Json = nlohmann::ordered_json;

    enum class Operation { Delete, Insert, Equal };
    struct DiffItem {
        Operation operation;
        std::string text;  // whole lines, each with its line feed
    };

    // Members of `left` missing in `right` as "-", of `right` missing in `left` as "+", nested
    // objects (and the first elements of two non-empty arrays of objects) compared the same way;
    // values themselves are not compared.
    static Json DiffKey(const std::string& left, const std::string& right);
    static Json DiffKey(const char* left, const char* right) {
        return DiffKey(std::string(left), std::string(right));
    }
    static Json DiffKey(const Json& left, const Json& right);
    // Removes "sessionid", "pwd", "shared_key", "url_update" and "uid" from obj["data"]; returns obj.
    static Json& ExcludeEssentialParam(Json& obj);
    // The indented JSON, one colour tag per line: magenta for "+" lines, cyan for "-", white else.
    static std::string ToColoredString(const Json& obj);
    // Members sorted by name at every depth; members that are neither objects, arrays nor scalars
    // are dropped. The text form is indented.
    static std::string Normalize(std::string_view json);
    static std::string Normalize(const char* json) { return Normalize(std::string_view(json)); }
    static std::string Normalize(const std::string& json) { return Normalize(std::string_view(json)); }
    static Json Normalize(const Json& value);
    static std::vector<DiffItem> DiffLineMode(std::string_view text1, std::string_view text2);
    // The line difference of the two normalized texts: cyan deletions, magenta insertions, white
    // equal lines.
    static std::string Diff(std::string_view beforeJson, std::string_view afterJson);
};

}  // namespace Zelk::Network
