#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

enum class GzipStatus {
    Ok,
    NotGzip,       // no gzip magic, unknown method or reserved header flags
    Truncated,     // the input ends inside a member
    Corrupt,       // the deflate data is invalid
    BadCrc,        // a member's CRC-32 (or its header CRC) does not match
    BadSize,       // a member's stored length does not match what it inflated to
    TrailingData,  // bytes after the last member that are not another member
    TooLarge,      // the inflated size would pass the caller's cap
};

// gzip files (RFC 1952) over zlib. Bytes travel in std::string, as FileUtil reads them.
// Stateless; any thread.
class Gzip {
public:
    static constexpr int DefaultLevel = 6;

    // One gzip member with no name and time 0, so the same input and level give the same bytes.
    // level is 0 (stored) to 9; anything else throws std::invalid_argument (a caller's bug).
    static std::string Compress(std::string_view bytes, int level = DefaultLevel);

    // Inflates a whole gzip file of one or more members. Either the whole payload lands in out and
    // the result is Ok, or out is left empty: a failure never yields partial output. The output
    // buffer never grows past maxSize + 1 bytes, so a small input cannot claim much memory.
    static GzipStatus Decompress(std::string_view gzip, size_t maxSize, std::string& out);

    // A short English description of a status, for error messages.
    static const char* Describe(GzipStatus status);
};

}  // namespace Engine
