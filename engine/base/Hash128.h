#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// A 128-bit hash value: XXH3-128, all zero by default (the "no hash" value).
// Text form: 32 lowercase hex digits, the high 64 bits first, then the low 64 bits.
// Values are plain data; any thread.
struct Hash128 {
    uint64_t high = 0;
    uint64_t low = 0;

    static Hash128 Compute(const void* data, size_t size);
    // Hashes the bytes of the text as given (UTF-8 in, no terminator).
    static Hash128 Compute(std::string_view text) { return Compute(text.data(), text.size()); }

    // Strict: exactly 32 hex digits (either case), nothing before or after; anything else is none.
    static std::optional<Hash128> Parse(std::string_view text);

    std::string ToString() const;
    bool IsZero() const { return high == 0 && low == 0; }

    friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

// Hashes a stream of chunks; Finish gives the same value as Compute over their concatenation.
// Not copyable; one thread at a time.
class Hash128Builder {
public:
    Hash128Builder();
    ~Hash128Builder();
    Hash128Builder(const Hash128Builder&) = delete;
    Hash128Builder& operator=(const Hash128Builder&) = delete;

    void Update(const void* data, size_t size);
    Hash128 Finish() const;
    void Reset();

private:
    void* state;  // XXH3_state_t, kept out of this header
};

}  // namespace Engine

template <>
struct std::hash<Engine::Hash128> {
    size_t operator()(const Engine::Hash128& h) const noexcept {
        return static_cast<size_t>(h.low ^ (h.high * 0x9e3779b97f4a7c15ull));
    }
};
