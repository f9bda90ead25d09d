#include "engine/base/Hash128.h"

#include <new>
#include <xxhash.h>

namespace Engine {

Hash128 Hash128::Compute(const void* data, size_t size) {
    const XXH128_hash_t h = XXH3_128bits(data, size);
    return Hash128{h.high64, h.low64};
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    uint64_t halves[2] = {0, 0};
    for (size_t i = 0; i < 32; ++i) {
        const int v = HexValue(text[i]);
        if (v < 0) return std::nullopt;
        uint64_t& half = halves[i / 16];
        half = (half << 4) | static_cast<uint64_t>(v);
    }
    return Hash128{halves[0], halves[1]};
}

std::string Hash128::ToString() const {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[15 - i] = Digits[(high >> (4 * i)) & 0xf];
        text[31 - i] = Digits[(low >> (4 * i)) & 0xf];
    }
    return text;
}

Hash128Builder::Hash128Builder() : state(XXH3_createState()) {
    if (state == nullptr) throw std::bad_alloc();
    Reset();
}

Hash128Builder::~Hash128Builder() { XXH3_freeState(static_cast<XXH3_state_t*>(state)); }

void Hash128Builder::Update(const void* data, size_t size) {
    if (size > 0) XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

Hash128 Hash128Builder::Finish() const {
    const XXH128_hash_t h = XXH3_128bits_digest(static_cast<XXH3_state_t*>(state));
    return Hash128{h.high64, h.low64};
}

void Hash128Builder::Reset() { XXH3_128bits_reset(static_cast<XXH3_state_t*>(state)); }

}  // namespace Engine
