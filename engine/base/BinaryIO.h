#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

// Little-endian fields and 7-bit varint length-prefixed strings, as the bundle and manifest files
// hold them. A varint is seven bits per byte, least significant group first, high bit set on every
// byte but the last; at most 5 bytes (a 32-bit length).
namespace BinaryWrite {
inline void U32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}
inline void U64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xff);
}
inline void String(std::string& out, std::string_view s) {
    uint32_t v = uint32_t(s.size());
    while (v >= 0x80) {
        out += char((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += char(v);
    out += s;
}
}  // namespace BinaryWrite

// Reads fields front to back from bytes it does not own, never past their end.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : p(reinterpret_cast<const uint8_t*>(bytes.data())), left(bytes.size()) {}
    size_t Left() const { return left; }

    bool U8(uint8_t& v) {
        if (left < 1) return false;
        v = *p;
        Skip(1);
        return true;
    }
    bool U32(uint32_t& v) {
        if (left < 4) return false;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        Skip(4);
        return true;
    }
    bool U64(uint64_t& v) {
        if (left < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
        Skip(8);
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = int32_t(u);
        return true;
    }
    bool I64(int64_t& v) {
        uint64_t u;
        if (!U64(u)) return false;
        v = int64_t(u);
        return true;
    }
    // A varint length then that many bytes, viewed in place. Null on success, else what was wrong.
    const char* String(std::string_view& s, size_t maxBytes = SIZE_MAX) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            if (i == 5) return "a string length of more than 5 bytes";
            uint8_t b;
            if (!U8(b)) return "a string length past the end";
            if (i == 4 && (b & 0x70)) return "a string length over 32 bits";
            length |= uint32_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (length > left) return "a string past the end";
        if (length > maxBytes) return "a string longer than allowed";
        s = std::string_view(reinterpret_cast<const char*>(p), length);
        Skip(length);
        return nullptr;
    }

private:
    void Skip(size_t n) {
        p += n;
        left -= n;
    }
    const uint8_t* p;
    size_t left;
};

}  // namespace Engine
