/*
 * Turns text into numbers, refusing whatever is not used up to its last character. The decimal
 * readers check the grammar by hand, then pass the text to one conversion routine, which uses
 * from_chars or strtod depending on the standard library. The float reader builds on the double
 * reader and adds range checks with a reason. Failure is an empty optional, not an exception.
 */
#include "engine/base/NumberText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include <fmt/format.h>

namespace Engine {

std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t max) {
    // Without this, an empty text would skip the loop and be returned as 0.
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
    // Digits, an optional fraction, an optional exponent; from_chars alone would also take
    // "inf", "nan" and a minus sign.
    size_t i = 0, digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));) ++i, ++digits;
    // Digits are counted on both sides of the point, so "5." and ".5" pass while "." and "e5" do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (i == start) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    auto value = FloatFromChars(text);
    // A well-formed text can still fail here, as "1e400" does, because it is beyond a double.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

namespace {
template <typename T>
std::optional<T> ReadFloat(std::string_view text) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    T value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // must be compared: "1.5x" would otherwise read as 1.5.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
#else
    return FloatByStrtod::Read<T>(text);
#endif
}
}  // namespace

template <typename T>
std::optional<T> FloatByStrtod::Read(std::string_view text) {
    // strtod takes more than from_chars: a '+', leading space and "0x" numbers are refused first.
    std::string_view rest = text;
    // The sign is skipped for the checks alone; the conversion below reads the full text.
    if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
    // Letters are let through for "inf" and "nan". Other words fail later, because strtod consumes
    // nothing of them.
    if (rest.empty() || !(std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '.' ||
                          std::isalpha(static_cast<unsigned char>(rest[0]))))
        return std::nullopt;
    if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return std::nullopt;
    // strtod needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    T value;
    // Calling strtof for float makes ERANGE refer to the float range and avoids rounding twice
    // through double.
    if constexpr (std::is_same_v<T, float>)
        value = std::strtof(copy.c_str(), &end);
    else
        value = std::strtod(copy.c_str(), &end);
    if (errno == ERANGE || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}
// The template body is in this source file, so other files can link against just these two
// instantiations.
template std::optional<float> FloatByStrtod::Read<float>(std::string_view);
template std::optional<double> FloatByStrtod::Read<double>(std::string_view);

std::optional<double> FloatFromChars(std::string_view text) {
    return ReadFloat<double>(text);
}
std::optional<float> FloatFromCharsF(std::string_view text) {
    return ReadFloat<float>(text);
}

std::optional<float> ParseDecimalFloat(std::string_view text, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<float> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const std::optional<double> value = ParseDecimalNumber(text);
    if (!value) return fail("is not a number");
    // Checked before the cast, while the value is still a double. An upper bound is enough, since
    // a minus sign has already been refused.
    if (*value > std::numeric_limits<float>::max()) return fail("is too large");
    const float kept = static_cast<float>(*value);
    // 1e-40 would be kept as a subnormal float with fewer significant bits, so it is refused; a
    // true 0 passes.
    if (*value > 0 && !(kept >= std::numeric_limits<float>::min()))
        return fail(fmt::format("is too small (at least {})", std::numeric_limits<float>::min()));
    return kept;
}

}  // namespace Engine
