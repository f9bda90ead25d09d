/*
 * Turns hex text, counting patterns and plain text into byte vectors, and bytes back into
 * lowercase hex.
 */
#pragma once
// Test-only helpers shared by this module's tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::TestBytes {

// Reads digits in pairs, so "0aff" gives 10 and 255. A single leftover digit is not read, and
// std::stoi throws on a pair such as "zz".
inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

template <typename Range>
std::string ToHex(const Range& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        // The cast comes before the shift so that a negative char, such as -1, indexes as 255 and
        // prints "ff".
        s += digits[std::uint8_t(b) >> 4];
        s += digits[std::uint8_t(b) & 15];
    }
    return s;
}

inline std::vector<std::uint8_t> Sequence(std::size_t n, std::uint8_t start = 0) {
    std::vector<std::uint8_t> b(n);
    // The cast wraps past 255: n = 4 with start = 254 gives 254, 255, 0, 1.
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(start + i);
    return b;
}

inline std::vector<std::uint8_t> Of(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace Zelk::TestBytes
