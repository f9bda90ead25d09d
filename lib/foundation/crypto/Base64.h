#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {

// Standard Base64 (RFC 4648 alphabet "+/", '=' padding). Decoding is strict: no whitespace, no
// URL-safe letters, length a multiple of 4, at most two '=' and only at the end, unused bits zero.
// Stateless; any thread.
class Base64 {
public:
    static std::string Encode(std::span<const std::uint8_t> data);
    // Throws CryptoException(InvalidBase64) naming the first fault; never returns partial bytes.
    static std::vector<std::uint8_t> Decode(std::string_view text);
    // The same after dropping spaces, tabs and line breaks (CR, LF) anywhere in the text, as text
    // wrapped into lines carries them; everything else is as strict.
    static std::vector<std::uint8_t> DecodeSkippingWhitespace(std::string_view text);
    static bool IsValid(std::string_view text) noexcept;
};

}  // namespace Zelk
