/*
 * Measures bracket nesting with a flat scan and turns parse failures into short reasons. The scan
 * uses no recursion, so its own stack use does not grow with the text, and JsonParseError runs it
 * before handing the text to the library.
 */
#include "engine/base/JsonParse.h"

namespace Engine {

int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // deepest changes only on a new maximum, so the early return gives limit + 1: 257 for
            // a limit of 256.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket at depth 0 is ignored, so stray ones cannot push the count
            // negative.
            --depth;
        }
    }
    return deepest;
}

std::string JsonParseError(std::string_view text) {
    if (JsonNestingDepth(text) > JsonMaxDepth)
        return "nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
    // This parse throws, unlike the one in ParseJson, because the exception carries the message.
    try {
        [[maybe_unused]] const auto value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        std::string what = e.what();
        if (auto at = what.find("] "); what.rfind("[json.exception", 0) == 0 && at != std::string::npos)
            what = what.substr(at + 2);
        return "not valid JSON (" + what + ")";
    }
    return {};
}

}  // namespace Engine
