/*
 * Walks a font's table directory in memory and names the first thing that makes it unusable.
 * Problem checks the length before each read that depends on it: header, optional collection,
 * directory, then the extent of each table. Only the directory is judged, not what the tables
 * contain. Load runs the same check on a file it has just read.
 */
#include "engine/gfx/FontFile.h"

#include <cstdint>
#include <set>
#include <system_error>

#include "engine/platform/FileUtil.h"

namespace Engine::Gfx {
namespace {

// The caller guarantees four bytes from `at`. The unsigned char casts keep bytes from 0x80 up from
// sign-extending over the higher ones.
uint32_t Be32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
uint16_t Be16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) << 8 |
                                 static_cast<unsigned char>(b[at + 1]));
}

bool IsFontTag(uint32_t tag) {
    return tag == 0x00010000 || tag == 0x74727565 /* true */ || tag == 0x4F54544F /* OTTO */;
}

}  // namespace

std::string FontFile::Problem(std::string_view bytes) {
    if (bytes.empty()) return "empty";
    if (bytes.size() < 12) return "too short for a font";
    size_t font = 0;
    if (Be32(bytes, 0) == 0x74746366 /* ttcf */) {
        if (bytes.size() < 16 || Be32(bytes, 8) == 0) return "a font collection without fonts";
        font = Be32(bytes, 12);
        // Leaves room for the 12-byte header read next; the size is at least 16 here, so the
        // subtraction cannot wrap.
        if (font > bytes.size() - 12) return "a font collection whose first font is past the end of the file";
    }
    if (!IsFontTag(Be32(bytes, font))) return "not a TrueType or OpenType font";
    const size_t tables = Be16(bytes, font + 4);
    if (tables == 0) return "a font without tables";
    // A 12-byte header plus 16 bytes per table: six tables at offset 0 need 108 bytes.
    if (font + 12 + 16 * tables > bytes.size()) return "the table directory runs past the end of the file";
    std::set<std::string> present;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = font + 12 + 16 * i;
        const std::string tag(bytes.substr(record, 4));
        // 64 bits so the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and
        // pass.
        const uint64_t offset = Be32(bytes, record + 8), length = Be32(bytes, record + 12);
        if (offset + length > bytes.size()) return "table '" + tag + "' runs past the end of the file";
        present.insert(tag);
    }
    for (const char* needed : {"cmap", "head", "hhea", "hmtx"})
        if (!present.count(needed)) return std::string("no '") + needed + "' table";
    // TrueType outlines need both tables; the CFF tag is padded with a space to four characters.
    const bool outlines = (present.count("glyf") && present.count("loca")) || present.count("CFF ");
    if (!outlines) return "no glyph outlines";
    return {};
}

bool FontFile::Load(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    if (!FileUtil::ReadFile(path, bytes, ec)) {
        error = ec.message();
        return false;
    }
    error = Problem(bytes);
    if (!error.empty()) {
        // FontCache::Get takes non-empty bytes as an already checked font, so rejected ones must
        // not stay.
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace Engine::Gfx
