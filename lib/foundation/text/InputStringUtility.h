#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Text {

// Checks and clean-ups of text a user typed, on UTF-8. What UTF-16 text calls surrogates are, here,
// the code points past U+FFFF (a surrogate pair there) and encoded surrogates (invalid UTF-8).
// Stateless apart from the matcher built on first use; main thread only.
class InputStringUtility {
public:
    // One alternative of the pictograph pattern: a range of code points.
    struct Alternative {
        char32_t first;
        char32_t last;
        const char* pattern;  // its regular-expression text, for reading
    };
    // Four pictograph blocks past the basic plane (emoji, symbols, transport, supplemental
    // pictographs) and the symbols and dingbats U+2600 to U+27BF.
    static const std::vector<Alternative>& pattern();
    // The alternatives' texts joined with "|", built on first use and kept.
    static const std::string& regex();

    // Whether any pictograph of the pattern occurs in `str`.
    static bool CheckPattern(std::string_view str);
    // `str` without the pattern's basic-plane pictographs, without every code point past U+FFFF and
    // without invalid UTF-8 bytes.
    static std::string RemovePattern(std::string_view str);
    // Whether `str` holds a code point past U+FFFF or an encoded surrogate.
    static bool CheckSurrogate(std::string_view str);
    // Base64 of the UTF-8 bytes.
    static std::string EncodeString(std::string_view text);
    // Whether `text` holds something like a markup tag: '<', then '>' later on the same line.
    static bool CheckTag(std::string_view text);
    // "_" and "/" become spaces, a lowercase ASCII letter that starts a word is upper-cased, then
    // the spaces go: "user_name/first" gives "UserNameFirst". A word starts after anything but a
    // letter, digit or '_' of the basic plane (after an emoji too: "😀abc" gives "😀Abc").
    static std::string ToPascal(std::string_view text);
};

}  // namespace Zelk::Text
