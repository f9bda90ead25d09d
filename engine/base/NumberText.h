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

}  // namespace Engine
