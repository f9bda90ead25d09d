#include "engine/base/Gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

using Engine::Gzip;
using Engine::GzipStatus;

// The largest single allocation while a test watches, to show that a small input cannot make the
// decoder reserve more than its cap.
static std::atomic<size_t> largestAllocation{0};
static std::atomic<bool> watchingAllocations{false};

// Every plain form is replaced, so that what one form takes another may give back (the library's
// temporary buffers take with the nothrow form and give back with the plain one).
static void* Take(size_t size) noexcept {
    if (watchingAllocations.load(std::memory_order_relaxed)) {
        size_t seen = largestAllocation.load();
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    return std::malloc(size ? size : 1);
}
void* operator new(size_t size) {
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Take(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Take(size);
}
// The replaced operator new takes its memory from malloc, so free is its match; GCC's sanitizer
// builds cannot see that and would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

std::string Inflate(std::string_view gz, GzipStatus expected, size_t cap = size_t(1) << 30) {
    std::string out = "stale";
    EXPECT_EQ(Gzip::Decompress(gz, cap, out), expected) << Gzip::Describe(Gzip::Decompress(gz, cap, out));
    if (expected != GzipStatus::Ok) {
        EXPECT_TRUE(out.empty()) << "partial output on failure";
    }
    return out;
}

}  // namespace

TEST(Gzip, RoundTripsAtEveryLevel) {
    const std::string inputs[] = {"", "a", std::string(100000, 'x'), RandomBytes(300000, 1), "hello, gzip"};
    for (int level : {0, 1, 6, 9}) {
        for (const std::string& input : inputs) {
            const std::string gz = Gzip::Compress(input, level);
            ASSERT_GE(gz.size(), 18u);
            EXPECT_EQ(uint8_t(gz[0]), 0x1f);
            EXPECT_EQ(uint8_t(gz[1]), 0x8b);
            EXPECT_EQ(Inflate(gz, GzipStatus::Ok), input) << "level " << level << " size " << input.size();
            EXPECT_EQ(Gzip::Compress(input, level), gz) << "not deterministic";
        }
    }
    EXPECT_THROW(Gzip::Compress("x", 10), std::invalid_argument);
    EXPECT_THROW(Gzip::Compress("x", -1), std::invalid_argument);
}

TEST(Gzip, ReadsOptionalHeaderFieldsAndSeveralMembers) {
    // A header with every optional field (extra, name, comment, header CRC), as other writers emit.
    std::string header = {'\x1f', '\x8b', 8, 0x02 | 0x04 | 0x08 | 0x10, 0, 0, 0, 0, 0, 3};
    header += std::string{3, 0} + "abc";
    header += std::string("file.bin") + '\0' + std::string("a comment") + '\0';
    const uLong hcrc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size()));
    header += char(hcrc & 0xff);
    header += char((hcrc >> 8) & 0xff);
    const std::string plain = Gzip::Compress("payload");
    const std::string member = header + plain.substr(10);
    EXPECT_EQ(Inflate(member, GzipStatus::Ok), "payload");

    std::string badHeaderCrc = member;
    badHeaderCrc[header.size() - 1] ^= 1;
    Inflate(badHeaderCrc, GzipStatus::BadCrc);

    // Concatenated members are one file whose payload is their concatenation.
    EXPECT_EQ(Inflate(plain + Gzip::Compress("", 1) + Gzip::Compress(" two", 9), GzipStatus::Ok),
              "payload two");
}

TEST(Gzip, DamagedStreamsFailWithoutOutput) {
    const std::string input = RandomBytes(5000, 2) + std::string(5000, 'z');
    const std::string gz = Gzip::Compress(input);
    auto with = [&](size_t offset, char xorWith) {
        std::string s = gz;
        s[offset] = char(s[offset] ^ xorWith);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        GzipStatus status;
    };
    std::string reservedFlag = gz;
    reservedFlag[3] = char(0x20);
    std::string badMethod = gz;
    badMethod[2] = 7;
    const Case cases[] = {
        {"empty", "", GzipStatus::Truncated},
        {"plain text", "not gzip at all", GzipStatus::NotGzip},
        {"zlib format", std::string("\x78\x9c", 2) + gz.substr(10), GzipStatus::NotGzip},
        {"reserved flag", reservedFlag, GzipStatus::NotGzip},
        {"other method", badMethod, GzipStatus::NotGzip},
        {"header only", gz.substr(0, 10), GzipStatus::Truncated},
        {"cut in the data", gz.substr(0, gz.size() / 2), GzipStatus::Truncated},
        {"cut in the trailer", gz.substr(0, gz.size() - 3), GzipStatus::Truncated},
        {"no trailer", gz.substr(0, gz.size() - 8), GzipStatus::Truncated},
        {"bad CRC", with(gz.size() - 8, 1), GzipStatus::BadCrc},
        {"bad size", with(gz.size() - 1, 1), GzipStatus::BadSize},
        {"reserved block type", gz.substr(0, 10) + '\x07' + gz.substr(11), GzipStatus::Corrupt},
        {"trailing junk", gz + "junk", GzipStatus::TrailingData},
        {"trailing zero", gz + std::string(1, '\0'), GzipStatus::TrailingData},
        {"trailing magic only", gz + "\x1f\x8b", GzipStatus::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inflate(c.bytes, c.status);
    }
    // No prefix of a stream is ever taken as whole.
    for (size_t cut = 0; cut < gz.size(); cut += 97) {
        std::string out;
        EXPECT_NE(Gzip::Decompress(std::string_view(gz).substr(0, cut), 1 << 20, out), GzipStatus::Ok) << cut;
        EXPECT_TRUE(out.empty());
    }
}

TEST(Gzip, CapsTheInflatedSize) {
    const std::string input(10000, 'q');
    const std::string gz = Gzip::Compress(input);
    EXPECT_EQ(Inflate(gz, GzipStatus::Ok, input.size()), input);
    Inflate(gz, GzipStatus::TooLarge, input.size() - 1);
    Inflate(gz, GzipStatus::TooLarge, 0);
    EXPECT_EQ(Inflate(Gzip::Compress(""), GzipStatus::Ok, 0), "");

    // A bomb: 16 MiB of zeros in about 16 KiB, inflated under a 256 KiB cap.
    const std::string bomb = Gzip::Compress(std::string(size_t(16) << 20, '\0'), 9);
    ASSERT_LT(bomb.size(), size_t(32) << 10);
    largestAllocation = 0;
    watchingAllocations = true;
    std::string out;
    const GzipStatus status = Gzip::Decompress(bomb, size_t(256) << 10, out);
    watchingAllocations = false;
    EXPECT_EQ(status, GzipStatus::TooLarge);
    EXPECT_TRUE(out.empty());
    // The cap, one byte to see past it, and the string's terminator.
    EXPECT_LE(largestAllocation.load(), (size_t(256) << 10) + 2) << "allocated past the cap";
}
