/*
 * Explains why a JSON text fails to parse. Nesting is measured first with a flat scan, so text
 * over the depth limit is reported without reaching the parser.
 */
#include "engine/base/JsonParse.h"

namespace Engine {

// Brackets inside strings don't count: {"a":"[["} has depth 1. Stops at the first level over the
// limit, so "[[[[" with limit 2 gives 3.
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
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers are ignored here, as the scan doesn't judge validity.
            --depth;
        }
    }
    return deepest;
}

std::string JsonParseError(std::string_view text) {
    if (JsonNestingDepth(text) > JsonMaxDepth)
        return "nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
    return Detail::ParseErrorAs<nlohmann::json>(text);
}

std::string Detail::WithoutLibraryPrefix(const char* what) {
    std::string text = what;
    if (auto at = text.find("] "); text.rfind("[json.exception", 0) == 0 && at != std::string::npos)
        text = text.substr(at + 2);
    return text;
}

}  // namespace Engine
