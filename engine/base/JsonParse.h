#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine {

// Every JSON text the program reads (settings, scenes, templates, data assets, save records,
// manifests, server answers) is parsed here. Writing a value back and building objects from it
// recurse once per level, so a text nested deeper than JsonMaxDepth is refused before parsing.
// Stateless; any thread.
inline constexpr int JsonMaxDepth = 256;

// The deepest nesting of arrays and objects in `text`, counting stops once past `limit`. Brackets
// inside strings do not count; the text need not be valid JSON.
int JsonNestingDepth(std::string_view text, int limit = JsonMaxDepth);

// A short English reason when `text` cannot be parsed, empty when it can:
// "nested deeper than 256 levels", "a number is out of range (...)" or "not valid JSON (...)".
std::string JsonParseError(std::string_view text);

namespace Detail {
// The library's message without its "[json.exception.parse_error.101] " prefix.
std::string WithoutLibraryPrefix(const char* what);

// Why J (whose number types decide what is out of range) refuses `text`, nesting aside.
template <typename J>
std::string ParseErrorAs(std::string_view text) {
    try {
        [[maybe_unused]] const J value = J::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return "not valid JSON (" + WithoutLibraryPrefix(e.what()) + ")";
    } catch (const nlohmann::json::out_of_range& e) {
        // Valid JSON: a number too large for the reader's number types.
        return "a number is out of range (" + WithoutLibraryPrefix(e.what()) + ")";
    } catch (const nlohmann::json::exception& e) {
        return "not valid JSON (" + WithoutLibraryPrefix(e.what()) + ")";
    }
    return {};
}
}  // namespace Detail

// The parsed value, or a discarded one (is_discarded()) with `error` set to the reason.
// J is nlohmann::json, nlohmann::ordered_json, or another basic_json (a float one, say).
template <typename J = nlohmann::json>
J ParseJson(std::string_view text, std::string* error = nullptr) {
    if (JsonNestingDepth(text) > JsonMaxDepth) {
        if (error) *error = "nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
        return J(J::value_t::discarded);
    }
    J value = J::parse(text, nullptr, false);
    if (value.is_discarded() && error) *error = Detail::ParseErrorAs<J>(text);
    return value;
}

}  // namespace Engine
