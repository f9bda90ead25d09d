#include "lib/foundation/text/InputStringUtility.h"

#include <cstdint>
#include <span>

#include "lib/foundation/crypto/Base64.h"

namespace Zelk::Text {

namespace {

constexpr char32_t Invalid = 0xFFFFFFFF;

// The code point at s[i] and its length in bytes; Invalid with length 1 for a byte that does not
// start a well-formed sequence (stray continuation, overlong form, encoded surrogate, past U+10FFFF,
// cut short).
char32_t Decode(std::string_view s, size_t i, size_t& length) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    length = 1;
    if (lead < 0x80) return lead;
    size_t n;
    char32_t cp, min;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, cp = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, cp = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, cp = lead & 0x07, min = 0x10000;
    else
        return Invalid;
    if (i + n > s.size()) return Invalid;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return Invalid;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Invalid;
    length = n;
    return cp;
}

// An encoded surrogate (ED A0..BF xx): invalid UTF-8, but what a UTF-16 text would have held.
bool IsEncodedSurrogate(std::string_view s, size_t i) {
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED &&
           (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
           (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

constexpr char32_t DingbatsFirst = 0x2600, DingbatsLast = 0x27BF;

bool IsPictograph(char32_t cp) {
    if (cp >= DingbatsFirst && cp <= DingbatsLast) return true;
    if (cp < 0x10000) return false;
    for (const auto& a : InputStringUtility::pattern())
        if (cp >= a.first && cp <= a.last) return true;
    return false;
}

bool IsAsciiWord(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the code point is a word character as "\b" sees it: ASCII letters, digits and '_', and
// letters of other scripts in the basic plane. Non-ASCII punctuation and spaces of the common
// blocks are not, nor is anything past U+FFFF: the rule reads UTF-16 units, and a surrogate is no
// word character ("😀abc" gives "😀Abc").
bool IsWordCodePoint(char32_t cp) {
    if (cp < 0x80) return IsAsciiWord(static_cast<unsigned char>(cp));
    if (cp > 0xFFFF) return false;
    if (cp >= 0xA0 && cp <= 0xBF) return cp == 0xAA || cp == 0xB5 || cp == 0xBA;
    if (cp == 0xD7 || cp == 0xF7) return false;
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;  // punctuation, symbols, arrows, dingbats
    if (cp >= 0x3000 && cp <= 0x303F) return cp == 0x3005 || cp == 0x3006;  // CJK punctuation but 々 〆
    if (cp >= 0xFF01 && cp <= 0xFF0F) return false;                         // full-width punctuation
    return true;
}

}  // namespace

const std::vector<InputStringUtility::Alternative>& InputStringUtility::pattern() {
    static const std::vector<Alternative> alternatives{
        {0x1F000, 0x1F3FF, "\\uD83C[\\uDC00-\\uDFFF]"},  // game symbols, enclosed letters, flags, nature
        {0x1F400, 0x1F64F, "\\uD83D[\\uDC00-\\uDE4F]"},  // animals, objects, faces
        {0x1F680, 0x1F6FF, "\\uD83D[\\uDE80-\\uDEFF]"},  // transport and map
        {0x1F900, 0x1FBFF, "\\uD83E[\\uDD00-\\uDFFF]"},  // supplemental pictographs
        {DingbatsFirst, DingbatsLast, "[\u2600-\u27BF]"},
    };
    return alternatives;
}

const std::string& InputStringUtility::regex() {
    static const std::string joined = [] {
        std::string out;
        for (const auto& a : pattern()) {
            if (!out.empty()) out += '|';
            out += a.pattern;
        }
        return out;
    }();
    return joined;
}

bool InputStringUtility::CheckPattern(std::string_view str) {
    for (size_t i = 0, n = 0; i < str.size(); i += n) {
        if (static_cast<unsigned char>(str[i]) < 0x80) {
            n = 1;
            continue;
        }
        if (IsPictograph(Decode(str, i, n))) return true;
    }
    return false;
}

std::string InputStringUtility::RemovePattern(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    size_t run = 0;  // start of the bytes kept since the last removal, copied in one go
    for (size_t i = 0, n = 0; i < str.size(); i += n) {
        if (static_cast<unsigned char>(str[i]) < 0x80) {
            n = 1;
            continue;
        }
        const char32_t cp = Decode(str, i, n);
        if (cp != Invalid && cp < 0x10000 && !(cp >= DingbatsFirst && cp <= DingbatsLast)) continue;
        out.append(str, run, i - run);
        run = i + n;
    }
    out.append(str, run);
    return out;
}

bool InputStringUtility::CheckSurrogate(std::string_view str) {
    for (size_t i = 0, n = 0; i < str.size(); i += n) {
        if (static_cast<unsigned char>(str[i]) < 0x80) {
            n = 1;
            continue;
        }
        const char32_t cp = Decode(str, i, n);
        if ((cp != Invalid && cp >= 0x10000) || IsEncodedSurrogate(str, i)) return true;
    }
    return false;
}

std::string InputStringUtility::EncodeString(std::string_view text) {
    return Base64::Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool InputStringUtility::CheckTag(std::string_view text) {
    for (size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        const size_t end = text.find_first_of(">\n", open + 1);
        if (end != std::string_view::npos && text[end] == '>') return true;
    }
    return false;
}

std::string InputStringUtility::ToPascal(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '_' || c == '/') c = ' ';
    std::string out;
    out.reserve(spaced.size());
    bool previousIsWord = false;
    for (size_t i = 0, n = 0; i < spaced.size(); i += n) {
        const char32_t cp = Decode(spaced, i, n);
        char c = spaced[i];
        if (n == 1 && c >= 'a' && c <= 'z' && !previousIsWord) c = static_cast<char>(c - 'a' + 'A');
        previousIsWord = cp != Invalid && IsWordCodePoint(cp);
        if (c == ' ') continue;
        if (n == 1)
            out += c;
        else
            out.append(spaced, i, n);
    }
    return out;
}

}  // namespace Zelk::Text
