/*
 * Builds small fake fonts in memory to pin down the reasons FontFile::Problem gives, then tries
 * real files through Load and FindFontFile. Skeleton makes a font with a valid directory and
 * zeroed tables, which the cases cut short or build with tables left out. Checks that need the
 * installed font come last in their tests and are skipped without it.
 */
#include "engine/gfx/FontFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/FontCache.h"
#include "engine/gfx/FontLookup.h"

namespace Engine::Gfx {
namespace {

// Highest byte first, the order in which FontFile reads its numbers.
void Put32(std::string& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>(v >> s));
}

// A font's skeleton: the header, the directory and each table's bytes (zeros), as a font library reads them.
std::string Skeleton(const std::vector<std::string>& tags, uint32_t tag = 0x00010000,
                     uint32_t tableLength = 8) {
    std::string b;
    Put32(b, tag);
    // The table count is 16 bits, high byte first; the zero high byte limits a skeleton to 255
    // tables.
    b.push_back(0);
    b.push_back(static_cast<char>(tags.size()));
    // The rest of the 12-byte header, which Problem does not look at.
    b.append(6, '\0');
    // Table data starts right after the directory: with six tags at 108, then 116, 124 and so on.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tags.size());
    for (const auto& t : tags) {
        b += t;
        Put32(b, 0);
        Put32(b, offset);
        Put32(b, tableLength);
        offset += tableLength;
    }
    b.append(8 * tags.size(), '\0');
    return b;
}

TEST(FontFileTest, WholeFontsPassAndEachDamageIsNamed) {
    const std::vector<std::string> all{"cmap", "head", "hhea", "hmtx", "loca", "glyf"};
    std::string collection;
    Put32(collection, 0x74746366);  // ttcf, one font at offset 16
    Put32(collection, 0x00010000);
    Put32(collection, 1);
    Put32(collection, 16);
    // The file is 16 + 108 = 124 bytes long, and table offsets count from its start, not from the
    // font's. So cmap (108 to 116) and head (116 to 124) still fit, and hhea, ending at 132, is
    // the first that does not.
    collection += Skeleton(all).substr(0, 12 + 16 * 6);  // the directory without its tables
    // An empty problem means the bytes must pass. In the "table cut" case 128 bytes remain, so
    // hhea (124 to 132) is again the first table to run over, while a cut at 40 already falls
    // inside the directory.
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"TrueType", Skeleton(all), ""},
        {"OpenType", Skeleton({"cmap", "head", "hhea", "hmtx", "CFF "}, 0x4F54544F), ""},
        {"empty", "", "empty"},
        {"short", std::string("\x00\x01\x00\x00", 4), "too short for a font"},
        {"text", "<html>not a font at all</html>", "not a TrueType or OpenType font"},
        {"no tables", Skeleton({}), "a font without tables"},
        {"directory cut", Skeleton(all).substr(0, 40), "the table directory runs past the end of the file"},
        {"table cut", Skeleton(all).substr(0, 12 + 16 * 6 + 20),
         "table 'hhea' runs past the end of the file"},
        {"no cmap", Skeleton({"head", "hhea", "hmtx", "loca", "glyf"}), "no 'cmap' table"},
        {"no outlines", Skeleton({"cmap", "head", "hhea", "hmtx", "glyf"}), "no glyph outlines"},
        {"collection", collection, "table 'hhea' runs past the end of the file"},
    };
    for (const Case& c : cases) EXPECT_EQ(FontFile::Problem(c.bytes), c.problem) << c.what;
}

TEST(FontFileTest, TheShippedFontLoadsAndAMissingOneSaysSo) {
    std::string bytes, error;
    EXPECT_FALSE(FontFile::Load("/no/such/font.ttf", bytes, error));
    // Load passes on the system's text for the error code, without the path.
    EXPECT_EQ(error, "No such file or directory");
    if (!std::ifstream(FontCache::DefaultPath())) GTEST_SKIP() << "the game's font is not installed";
    EXPECT_TRUE(FontFile::Load(FontCache::DefaultPath(), bytes, error)) << error;
    // Shows that Load hands over the file's contents and not just a success result.
    EXPECT_GT(bytes.size(), 1000000u);
}

TEST(FontLookupTest, FindsAnInstalledFamilyAndNeverAnotherFace) {
    // fontconfig answers every question with its nearest face; only the family asked for counts.
    EXPECT_EQ(FindFontFile(""), "");
    EXPECT_EQ(FindFontFile("No Such Family Plume"), "");
    const std::string file = FindFontFile("VL PGothic");
    if (file.empty()) GTEST_SKIP() << "VL PGothic is not installed";
    std::string bytes, error;
    EXPECT_TRUE(FontFile::Load(file, bytes, error)) << file << ": " << error;
    EXPECT_EQ(FindFontFile("vl pgothic"), file);  // family names are matched without case
    // DefaultPath uses the same lookup, so with the family installed its fallback path must not be
    // taken.
    EXPECT_EQ(FontCache::DefaultPath(), file);
}

}  // namespace
}  // namespace Engine::Gfx
