/*
 * Writes and reads gzip data through zlib. Compress lets zlib produce the header and trailer,
 * while reading handles both here and gives zlib just the raw deflate data between them.
 * DecompressInto loops over the members: ParseHeader moves the input position past a header,
 * inflate uses up the data, then the trailer's CRC and length are compared. Damaged input comes
 * back as a GzipStatus; a bad level or a failed allocation throws.
 */
#include "engine/base/Gzip.h"

#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

namespace Engine {

namespace {

constexpr uint8_t Magic0 = 0x1f, Magic1 = 0x8b, MethodDeflate = 8;
constexpr uint8_t FlagHcrc = 0x02, FlagExtra = 0x04, FlagName = 0x08, FlagComment = 0x10, FlagReserved = 0xe0;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// zlib counts in 32-bit units; feed it at most this much at a time.
constexpr size_t ChunkLimit = std::numeric_limits<uInt>::max();

// Parses one member header at data[pos]; on Ok, pos is just past it.
GzipStatus ParseHeader(const uint8_t* data, size_t size, size_t& pos) {
    const size_t start = pos;
    // pos never passes size, so this subtraction cannot wrap, as pos + 10 could. The later length
    // checks rest on the same rule.
    if (size - pos < 10) return GzipStatus::Truncated;
    const uint8_t* h = data + pos;
    if (h[0] != Magic0 || h[1] != Magic1 || h[2] != MethodDeflate || (h[3] & FlagReserved) != 0)
        return GzipStatus::NotGzip;
    const uint8_t flags = h[3];
    pos += 10;
    // The optional fields have no offsets of their own: each starts where the one before it ends,
    // so they must be taken in this order.
    if (flags & FlagExtra) {
        if (size - pos < 2) return GzipStatus::Truncated;
        const size_t extraLength = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
        pos += 2;
        if (size - pos < extraLength) return GzipStatus::Truncated;
        pos += extraLength;
    }
    for (const uint8_t flag : {FlagName, FlagComment}) {
        if (!(flags & flag)) continue;
        const uint8_t* end = std::find(data + pos, data + size, uint8_t{0});
        if (end == data + size) return GzipStatus::Truncated;
        // Both texts end in a zero byte; the 1 steps over it.
        pos = size_t(end - data) + 1;
    }
    if (flags & FlagHcrc) {
        if (size - pos < 2) return GzipStatus::Truncated;
        // Covers the member's header from its first byte up to this field, optional fields
        // included; the low 16 bits are what is stored.
        const uLong crc = crc32(0, data + start, uInt(pos - start));
        const unsigned stored = unsigned(data[pos]) | unsigned(data[pos + 1]) << 8;
        if ((crc & 0xffff) != stored) return GzipStatus::BadCrc;
        pos += 2;
    }
    return GzipStatus::Ok;
}

// Ties the zlib state to a scope, so that every early return and throw in DecompressInto releases
// it.
struct Inflater {
    z_stream stream{};
    Inflater() {
        // Negative window bits mean raw deflate: zlib expects no header and checks no trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream); }
};

struct Deflater {
    z_stream stream{};
    explicit Deflater(int level) {
        // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
        if (deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream); }
};

// During the loop out.size() is the room available and produced the count of real bytes; what lies
// between is filler until the last resize cuts it off.
GzipStatus DecompressInto(const uint8_t* data, size_t size, size_t maxSize, std::string& out) {
    if (size == 0) return GzipStatus::Truncated;
    if (size < 2 || data[0] != Magic0 || data[1] != Magic1) return GzipStatus::NotGzip;

    // One byte of room past the cap tells "exactly at the cap" from "past it".
    const size_t limit = maxSize == std::numeric_limits<size_t>::max() ? maxSize : maxSize + 1;
    Inflater inflater;
    z_stream& zs = inflater.stream;
    size_t pos = 0;
    size_t produced = 0;
    bool first = true;
    while (pos < size) {
        if (!first && (size - pos < 2 || data[pos] != Magic0 || data[pos + 1] != Magic1))
            return GzipStatus::TrailingData;
        if (const GzipStatus s = ParseHeader(data, size, pos); s != GzipStatus::Ok) return s;
        // Readies the same zlib state for the next member without allocating it again.
        if (!first) inflateReset(&zs);
        first = false;

        const size_t memberStart = produced;
        uLong crc = crc32(0, nullptr, 0);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (produced == out.size()) {
                // A full buffer of this size already holds a byte past the cap.
                if (out.size() >= limit) return GzipStatus::TooLarge;
                const size_t guess = std::max<size_t>(size_t{64} << 10, (size - pos) * 4);
                // At least doubles until near the limit; comparing with half the limit first keeps
                // the doubling from overflowing. A 1000-byte input starts from the 64 KiB floor,
                // or from the limit if that is lower.
                const size_t grown = out.size() > limit / 2 ? limit : std::max(out.size() * 2, guess);
                // A fresh string given an exact reserve allocates exactly that much; growing in
                // place would round the capacity up past the cap.
                std::string next;
                next.reserve(std::min(grown, limit));
                next.assign(out.data(), produced);
                next.resize(next.capacity());
                out.swap(next);
            }
            const size_t inLeft = size - pos;
            const size_t outLeft = out.size() - produced;
            zs.next_in = const_cast<Bytef*>(data + pos);
            zs.avail_in = uInt(std::min(inLeft, ChunkLimit));
            zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            zs.avail_out = uInt(std::min(outLeft, ChunkLimit));
            const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
            // Z_BUF_ERROR is not treated as failure below: it means no progress was possible, and
            // the loop then either adds output room or reports Truncated. With all input read and
            // the buffer full, one more round is needed, as zlib may still hold output.
            rc = inflate(&zs, Z_NO_FLUSH);
            const size_t used = inBefore - zs.avail_in, made = outBefore - zs.avail_out;
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.data() + produced), made);
            pos += used;
            produced += made;
            if (rc == Z_STREAM_END) break;
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) return GzipStatus::Corrupt;
            if (rc == Z_MEM_ERROR) throw std::bad_alloc();
            // Room left for output but no input to make it from: the deflate data stops early.
            if (zs.avail_out > 0 && pos == size) return GzipStatus::Truncated;
        }
        if (size - pos < 8) return GzipStatus::Truncated;
        if (ReadLe32(data + pos) != uint32_t(crc)) return GzipStatus::BadCrc;
        // The trailer keeps the length modulo 2^32, so just the low 32 bits of this member's own
        // output are compared.
        if (ReadLe32(data + pos + 4) != uint32_t(produced - memberStart)) return GzipStatus::BadSize;
        pos += 8;
    }
    // Still needed after the loop: a payload of maxSize + 1 bytes can end just as the buffer
    // fills, and a very small cap can get a string whose minimum capacity is larger than the
    // limit.
    if (produced > maxSize) return GzipStatus::TooLarge;
    out.resize(produced);
    return GzipStatus::Ok;
}

}  // namespace

std::string Gzip::Compress(std::string_view bytes, int level) {
    // Also refuses -1, which zlib itself would accept as its default level.
    if (level < 0 || level > 9) throw std::invalid_argument("gzip level must be 0 to 9");
    Deflater deflater(level);
    z_stream& zs = deflater.stream;
    std::string out;
    // The bound covers one chunk of input; for longer input the doubling in the loop makes up the
    // rest.
    out.resize(deflateBound(&zs, uLong(std::min(bytes.size(), ChunkLimit))) + 32);
    size_t inPos = 0, outPos = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (outPos == out.size()) out.resize(out.size() * 2);
        const size_t inLeft = bytes.size() - inPos;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + inPos));
        zs.avail_in = uInt(std::min(inLeft, ChunkLimit));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + outPos);
        zs.avail_out = uInt(std::min(out.size() - outPos, ChunkLimit));
        const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
        // Finishes once all remaining input fits in this call, otherwise more will follow. Empty
        // input finishes at once and still gives a complete member.
        rc = deflate(&zs, inLeft == zs.avail_in ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        inPos += inBefore - zs.avail_in;
        outPos += outBefore - zs.avail_out;
    }
    out.resize(outPos);
    return out;
}

// gzip must not view out's own bytes, since out is cleared before the input is read.
GzipStatus Gzip::Decompress(std::string_view gzip, size_t maxSize, std::string& out) {
    out.clear();
    const GzipStatus status =
        DecompressInto(reinterpret_cast<const uint8_t*>(gzip.data()), gzip.size(), maxSize, out);
    if (status != GzipStatus::Ok) {
        out.clear();
        // clear alone would keep the large buffer attached to an empty string.
        out.shrink_to_fit();
    }
    return status;
}

const char* Gzip::Describe(GzipStatus status) {
    switch (status) {
        case GzipStatus::Ok:
            return "ok";
        case GzipStatus::NotGzip:
            return "not a gzip stream";
        case GzipStatus::Truncated:
            return "truncated gzip stream";
        case GzipStatus::Corrupt:
            return "corrupt deflate data";
        case GzipStatus::BadCrc:
            return "gzip CRC mismatch";
        case GzipStatus::BadSize:
            return "gzip size mismatch";
        case GzipStatus::TrailingData:
            return "trailing bytes after the gzip stream";
        case GzipStatus::TooLarge:
            return "inflated size is over the limit";
    }
    return "unknown gzip status";
}

}  // namespace Engine
