/*
 * Decides by text alone whether a relative name is acceptable, without touching the file system.
 * One pass looks at characters, a second at the segments between slashes, and the first problem
 * found supplies the reason.
 */
#include "engine/base/PathRules.h"

namespace Engine {

// Returns false so that a check can set the reason and leave in one statement.
static bool Refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

bool IsSafeRelativePath(std::string_view path, std::string* why) {
    if (path.empty()) return Refuse(why, "empty name");
    if (path.front() == '/') return Refuse(why, "leading '/'");
    for (const char ch : path) {
        // Where char is signed, bytes of UTF-8 text above 0x7f would be negative and be taken for
        // control characters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\0') return Refuse(why, "NUL character");
        if (c < 0x20 || c == 0x7f) return Refuse(why, "control character");
        if (c == '\\') return Refuse(why, "'\\' character");
        if (c == '?') return Refuse(why, "'?' character");
        if (c == '#') return Refuse(why, "'#' character");
        if (c == '%') return Refuse(why, "'%' character");
    }
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // "a/" reaches this too: after the last slash an empty segment remains.
        if (segment.empty()) return Refuse(why, "empty path segment");
        if (segment == "." || segment == "..") return Refuse(why, "'.' or '..' path segment");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    // Bytes outside 'A' to 'Z' stay as they are, so UTF-8 sequences survive.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace Engine
