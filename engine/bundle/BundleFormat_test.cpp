/*
 * Checks that bundles built in memory by BundleWriter open and read back correctly through
 * BundleFile, and that broken input is refused with a message. Several tests share one four-entry
 * sample and refer to entries by their order in it, so changing that sample shifts the indexes and
 * byte offsets used further down. The round-trip, refusal and damage tests open each bundle both
 * from a string and from a file on disk. The last test covers how an asset's kind is chosen.
 */
#include "engine/bundle/BundleFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/FileUtil.h"

using namespace Engine;

namespace {

// The order matters: the template is entry 0, the 5000-byte text 1, the image 2 and the empty file
// 3, which covers a raw size of 0.
std::string Sample(std::string name = "chara/face") {
    BundleWriter w(std::move(name));
    std::string error;
    EXPECT_TRUE(w.Add(AssetKind::Template, "templates/Face.json", R"({"object": {"name": "Face"}})", error))
        << error;
    EXPECT_TRUE(w.Add(AssetKind::Text, "notes/readme.txt", std::string(5000, 'r'), error)) << error;
    EXPECT_TRUE(w.Add(AssetKind::Image, "images/icon.png", "\x89PNG not really", error)) << error;
    EXPECT_TRUE(w.Add(AssetKind::Text, "empty.bin", "", error)) << error;
    return w.Finish();
}

// Writes v with its lowest byte first, as the bundle's 64-bit fields are stored: 0x0102 becomes 02
// 01 and then six zero bytes.
void PutU64At(std::string& s, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
}

// The bytes as a file, opened the way the bundle cache opens its entries.
std::unique_ptr<BundleFile> OpenAsFile(const std::string& bytes, std::string& error) {
    static int n = 0;
    const std::string path = testing::TempDir() + "/format-" + std::to_string(n++) + ".bundle";
    std::error_code ec;
    EXPECT_TRUE(FileUtil::WriteFileAtomic(path, bytes, ec)) << ec.message();
    std::unique_ptr<ReadableFile> file;
    uint64_t size = 0;
    EXPECT_FALSE(FileSystem::Current().OpenRegularForRead(path, file, size));
    FileSystem::Current().Remove(path);  // read through the open file only
    return BundleFile::Open(std::move(file), size, error);
}

}  // namespace

TEST(BundleFormat, RoundTripsEveryEntryAndIsDeterministic) {
    const std::string bytes = Sample();
    EXPECT_EQ(Sample(), bytes);
    std::string error;
    std::unique_ptr<BundleFile> both[] = {BundleFile::Open(bytes, error), OpenAsFile(bytes, error)};
    for (auto& file : both) {
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->Name(), "chara/face");
        ASSERT_EQ(file->Entries().size(), 4u);
        EXPECT_EQ(file->Entries()[0].kind, AssetKind::Template);
        EXPECT_EQ(file->Entries()[2].path, "images/icon.png");
        EXPECT_EQ(file->FileSize(), bytes.size());
        std::string out;
        ASSERT_TRUE(file->Read(1, out, error)) << error;
        EXPECT_EQ(out, std::string(5000, 'r'));
        ASSERT_TRUE(file->Read(3, out, error)) << error;
        EXPECT_EQ(out, "");
        // Valid indexes are 0 to 3, so 4 has to be refused and not read past the list.
        EXPECT_FALSE(file->Read(4, out, error));
    }
}

TEST(BundleFormat, FindsByPathStemOrPathWithoutExtensionIgnoringCase) {
    std::string error;
    auto file = BundleFile::Open(Sample(), error);
    ASSERT_TRUE(file);
    // The number is the entry expected, with -1 for no match. "face.json" finds nothing because a
    // bare file name matches only without its extension.
    const std::pair<const char*, int> cases[] = {
        {"templates/Face.json", 0},
        {"TEMPLATES/face.JSON", 0},
        {"templates/face", 0},
        {"Face", 0},
        {"readme", 1},
        {"ICON", 2},
        {"images/icon.png", 2},
        {"empty", 3},
        {"nothing", -1},
        {"face.json", -1},
        {"", -1},
    };
    for (auto [name, index] : cases) {
        auto found = file->Find(name);
        EXPECT_EQ(found, index < 0 ? std::nullopt : std::optional<size_t>(index)) << name;
    }
}

TEST(BundleFormat, WriterRefusesUnsafeOrRepeatedPaths) {
    BundleWriter w("b");
    std::string error;
    ASSERT_TRUE(w.Add(AssetKind::Text, "a/x.txt", "1", error));
    // "a/x.TXT" is well formed and fails only because it equals the accepted "a/x.txt" when case
    // is ignored; the others are bad paths in themselves.
    for (const char* bad : {"../x", "/abs", "a//b", "a\\b", "a/x.TXT", "q?x", ""}) {
        error.clear();
        EXPECT_FALSE(w.Add(AssetKind::Text, bad, "2", error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(BundleFormat, HostileFilesFailToOpenWithAReason) {
    const std::string good = Sample();
    std::string error;
    auto file = BundleFile::Open(good, error);
    ASSERT_TRUE(file);
    // The header takes 8 bytes of magic, 4 of version and 8 of index size, so the index starts at
    // 8 + 4 + 8 = 20.
    const size_t indexStart = 20;
    // Offsets inside the sample's index: name varint at 20, name "chara/face" (10 bytes), count at 31,
    // first entry at 35 (kind, path varint, path, stored size, raw size).
    const size_t countAt = indexStart + 1 + 10;
    const size_t firstEntry = countAt + 4;
    const size_t firstPathLength = std::string("templates/Face.json").size();
    // The path has 19 characters, so its length fits in one varint byte and the stored size starts
    // at 35 + 1 + 1 + 19 = 56, with the raw size 8 bytes later at 64.
    const size_t firstStoredAt = firstEntry + 1 + 1 + firstPathLength;
    // Overwrites as many bytes as it is given and keeps the file's length, so the later offsets
    // stay where they were.
    auto patched = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto with64 = [&](size_t at, uint64_t v) {
        std::string s = good;
        PutU64At(s, at, v);
        return s;
    };
    BundleWriter twoPaths("b");
    twoPaths.Add(AssetKind::Text, "a/x.txt", "1", error);
    twoPaths.Add(AssetKind::Text, "a/y.txt", "2", error);
    std::string duplicated = twoPaths.Finish();
    // The writer would refuse this pair, so the finished bytes are edited: "a/y.txt" becomes
    // "a/X.txt", which matches "a/x.txt" once case is ignored.
    duplicated[duplicated.find("a/y.txt") + 2] = 'X';
    BundleWriter badName("../up");
    std::string bundleWithBadName = badName.Finish();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Strings with zero bytes carry an explicit length, since a plain literal would end at the
    // first zero. An index size of 3 cannot hold the 11 bytes of the name and its length. A raw
    // size of 1 << 29 is under MaxAssetSize, 1 << 30, so that case needs a check other than the
    // asset limit.
    const Case cases[] = {
        {"empty", "", "shorter than its header"},
        {"wrong magic", patched(0, "ZELKBNDX"), "wrong magic"},
        {"newer version", patched(8, std::string("\x02\0\0\0", 4)), "unsupported bundle format version 2"},
        {"index past the end", with64(12, good.size()), "index runs past the end"},
        {"name past the index", with64(12, 3), "bundle name runs past the index"},
        {"unsafe bundle name", bundleWithBadName, "'.' or '..' path segment"},
        {"count past the end", patched(countAt, std::string("\xff\xff\xff\x7f", 4)),
         "does not fit in the index"},
        {"one entry too many", patched(countAt, std::string("\x05\0\0\0", 4)), "runs past the index"},
        {"unknown kind", patched(firstEntry, std::string("\x09", 1)), "unknown kind 9"},
        {"unsafe path", patched(firstEntry + 2, "../"), "'.' or '..' path segment"},
        {"varint over 5 bytes", patched(firstEntry + 1, std::string("\xff\xff\xff\xff\xff\x01", 6)),
         "runs past the index"},
        {"duplicate path", duplicated, "appears twice"},
        {"stored size past the end", with64(firstStoredAt, uint64_t(1) << 40),
         "runs past the end of the file"},
        {"impossible raw size", with64(firstStoredAt + 8, uint64_t(1) << 29), "impossible size"},
        {"trailing bytes", good + "x", "left over after the last asset"},
        {"cut short", good.substr(0, good.size() - 1), "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(BundleFile::Open(c.bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(OpenAsFile(c.bytes, error)) << "from a file";
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(BundleFormat, DamagedPayloadFailsOnReadNotOnOpen) {
    std::string bytes = Sample();
    // Flipping bits leaves the file's length and index intact, so Open succeeds and the damage
    // shows only when the stream is inflated.
    bytes[bytes.size() - 20] ^= 0x55;  // inside the last non-empty payload
    std::string error;
    std::unique_ptr<BundleFile> both[] = {BundleFile::Open(bytes, error), OpenAsFile(bytes, error)};
    for (auto& file : both) {
        ASSERT_TRUE(file) << error;
        std::string out = "stale";
        int failed = 0;
        for (size_t i = 0; i < file->Entries().size(); ++i) {
            // out is reused, so it still holds the previous entry's bytes when the damaged one
            // fails; Read has to clear it.
            if (file->Read(i, out, error)) continue;
            ++failed;
            EXPECT_TRUE(out.empty());
            EXPECT_NE(error.find("is damaged"), std::string::npos);
        }
        EXPECT_EQ(failed, 1);
    }
}

TEST(BundleFormat, DetectsKindsFromExtensionAndShape) {
    std::string error;
    EXPECT_EQ(DetectAssetKind("s/Level.json", R"({"objects": []})", error), AssetKind::Scene);
    EXPECT_EQ(DetectAssetKind("t/X.json", R"({"object": {}})", error), AssetKind::Template);
    EXPECT_EQ(DetectAssetKind("d/X.json", R"({"type": "Plume.StageData", "fields": {}})", error),
              AssetKind::DataAsset);
    // These pass with no content at all, so the extension alone decides, and ".PNG" shows that its
    // case is ignored.
    EXPECT_EQ(DetectAssetKind("i/X.PNG", "", error), AssetKind::Image);
    EXPECT_EQ(DetectAssetKind("a/X.ogg", "", error), AssetKind::Audio);
    EXPECT_EQ(DetectAssetKind("a/X.txt", "", error), AssetKind::Text);
    EXPECT_FALSE(DetectAssetKind("d/X.json", "{", error));
    EXPECT_EQ(error, "malformed JSON");
    EXPECT_FALSE(DetectAssetKind("d/X.json", "[1, 2]", error));
}
