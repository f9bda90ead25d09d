#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

// Numbers typed on a command line, read strictly.
// Decimal digits only (a leading zero is not octal; no sign, prefix or space), at most `max`.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t max);
// A decimal number: digits with an optional fraction and exponent ("0.02", "5e-3"); no sign,
// hexadecimal, infinity or NaN.
std::optional<double> ParseDecimalNumber(std::string_view text);

// The whole of `text` as std::from_chars reads a floating-point number (general format: an
// optional '-', digits with fraction and exponent, "inf", "infinity", "nan"; no '+', space or hex
// prefix); nullopt when it reads less than all of it or the value is out of range. Through
// from_chars where the standard library has it for floating point, else strtod/strtof in the C
// locale after the same checks.
std::optional<double> FloatFromChars(std::string_view text);
std::optional<float> FloatFromCharsF(std::string_view text);

// The strtod path of FloatFromChars, compiled everywhere so that tests hold it to from_chars.
struct FloatByStrtod {
    template <typename T>
    static std::optional<T> Read(std::string_view text);
};

// A decimal number as above, checked as the float it will be kept in: nullopt for text that is no
// such number, for a number past the float's range, and for one that is not 0 but would become 0
// or lose its precision as a float (below the smallest normal float); `why` then ends a sentence
// about the text ("is not a number", "is too large", "is too small (at least 1.1754944e-38)").
std::optional<float> ParseDecimalFloat(std::string_view text, std::string* why = nullptr);

}  // namespace Engine
