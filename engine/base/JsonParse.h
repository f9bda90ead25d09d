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
// "nested deeper than 256 levels" or "not valid JSON (...)".
std::string JsonParseError(std::string_view text);

// The parsed value, or a discarded one (is_discarded()) with `error` set to the reason.
// J is nlohmann::json or nlohmann::ordered_json.
template <typename J = nlohmann::json>
J ParseJson(std::string_view text, std::string* error = nullptr) {
    if (JsonNestingDepth(text) > JsonMaxDepth) {
        if (error) *error = "nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
        return J(J::value_t::discarded);
    }
    J value = J::parse(text, nullptr, false);
    if (value.is_discarded() && error) *error = JsonParseError(text);
    return value;
}

}  // namespace Engine
