#include "lib/foundation/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "lib/foundation/crypto/CryptoException.h"

namespace Zelk {
namespace {

constexpr std::array<std::int8_t, 256> BuildValues() {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) v[std::uint8_t(alphabet[i])] = std::int8_t(i);
    return v;
}
constexpr auto Values = BuildValues();

// OpenSSL's block calls take int lengths; large inputs go through in whole groups.
constexpr std::size_t EncodeChunk = 3u << 20;
constexpr std::size_t DecodeChunk = 4u << 20;

// Empty string when valid, else the reason.
std::string Check(std::string_view text) {
    if (text.size() % 4 != 0) return "length " + std::to_string(text.size()) + " is not a multiple of 4";
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t body = text.size() - pad;
    for (std::size_t i = 0; i < body; ++i)
        if (Values[std::uint8_t(text[i])] < 0) return "invalid character at offset " + std::to_string(i);
    // The last data character may only carry bits that belong to a whole byte.
    if (pad == 1 && (Values[std::uint8_t(text[body - 1])] & 0x03) != 0) return "non-zero bits before padding";
    if (pad == 2 && (Values[std::uint8_t(text[body - 1])] & 0x0f) != 0) return "non-zero bits before padding";
    return {};
}

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> data) {
    std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < data.size(); at += EncodeChunk) {
        const std::size_t n = std::min(EncodeChunk, data.size() - at);
        written += std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                               data.data() + at, int(n)));
    }
    out.resize(written);
    return out;
}

bool Base64::IsValid(std::string_view text) noexcept {
    try {
        return Check(text).empty();
    } catch (...) {
        return false;  // only a failed allocation of the message can throw
    }
}

std::vector<std::uint8_t> Base64::Decode(std::string_view text) {
    if (auto fault = Check(text); !fault.empty()) throw CryptoException(CryptoError::InvalidBase64, fault);
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += DecodeChunk) {
        const std::size_t n = std::min(DecodeChunk, text.size() - at);
        const int got = EVP_DecodeBlock(out.data() + written,
                                        reinterpret_cast<const unsigned char*>(text.data() + at), int(n));
        if (got < 0) throw CryptoException(CryptoError::InvalidBase64, "decoder rejected the text");
        written += std::size_t(got);
    }
    // EVP_DecodeBlock counts the bytes that padding stands for; they are not data.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(written - pad);
    return out;
}

std::vector<std::uint8_t> Base64::DecodeSkippingWhitespace(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (std::none_of(text.begin(), text.end(), blank)) return Decode(text);
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!blank(c)) compact += c;
    return Decode(compact);
}

}  // namespace Zelk
