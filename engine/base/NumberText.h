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

// A decimal number as above, checked as the float it will be kept in: nullopt for text that is no
// such number, for a number past the float's range, and for one that is not 0 but would become 0
// or lose its precision as a float (below the smallest normal float); `why` then ends a sentence
// about the text ("is not a number", "is too large", "is too small (at least 1.1754944e-38)").
std::optional<float> ParseDecimalFloat(std::string_view text, std::string* why = nullptr);

}  // namespace Engine
