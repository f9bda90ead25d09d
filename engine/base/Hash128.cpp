/*
 * Computes XXH3-128 values, in one call or chunk by chunk, and converts them to and from hex text.
 * Parse and ToString mirror each other: the first 16 digits are the high half, the other 16 the
 * low half.
 */
#include "engine/base/Hash128.h"

#include <xxhash.h>
#include <array>
#include <new>

namespace Engine {

Hash128 Hash128::Compute(const void* data, size_t size) {
    const XXH128_hash_t h = XXH3_128bits(data, size);
    return Hash128{h.high64, h.low64};
}

namespace {
// Hex digit values by byte, -1 for anything else: manifests parse one hash text per entry.
constexpr std::array<int8_t, 256> HexTable = [] {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = int8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] = int8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] = int8_t(c - 'A' + 10);
    return t;
}();

// Reads exactly 16 bytes, so the caller checks the length first. Bad digits don't stop the loop;
// they gather in bad, and out is written even when the result is false.
bool ParseHalf(const char* p, uint64_t& out) {
    uint64_t v = 0;
    int bad = 0;
    for (int i = 0; i < 16; ++i) {
        // char may be signed; without the cast, bytes from 0x80 up would give a wrong index.
        const int8_t d = HexTable[static_cast<unsigned char>(p[i])];
        bad |= d;  // any -1 sets the sign bit
        v = (v << 4) | uint64_t(uint8_t(d) & 0xf);
    }
    out = v;
    return bad >= 0;
}
}  // namespace

std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Hash128 h;
    if (!ParseHalf(text.data(), h.high) || !ParseHalf(text.data() + 16, h.low)) return std::nullopt;
    return h;
}

std::string Hash128::ToString() const {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // Fills from the right: i = 0 puts the lowest four bits at position 15.
        text[15 - i] = Digits[(high >> (4 * i)) & 0xf];
        text[31 - i] = Digits[(low >> (4 * i)) & 0xf];
    }
    return text;
}

Hash128Builder::Hash128Builder() : state(XXH3_createState()) {
    if (state == nullptr) throw std::bad_alloc();
    // A newly created state must be reset before its first update.
    Reset();
}

Hash128Builder::~Hash128Builder() {
    XXH3_freeState(static_cast<XXH3_state_t*>(state));
}

void Hash128Builder::Update(const void* data, size_t size) {
    // An empty chunk changes nothing, so its pointer, perhaps null, never reaches the library.
    if (size > 0) XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

Hash128 Hash128Builder::Finish() const {
    // Taking the digest leaves the state as it was, so more updates may follow.
    const XXH128_hash_t h = XXH3_128bits_digest(static_cast<XXH3_state_t*>(state));
    return Hash128{h.high64, h.low64};
}

void Hash128Builder::Reset() {
    XXH3_128bits_reset(static_cast<XXH3_state_t*>(state));
}

}  // namespace Engine
