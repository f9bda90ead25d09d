#include "lib/assetbundle/CustomAssetBundleManifest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Gzip.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

using Engine::Hash128;
using Zelk::AssetBundle::CustomAssetBundleManifest;

namespace {

std::string FromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}
std::string ToHex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += Digits[c >> 4];
        out += Digits[c & 15];
    }
    return out;
}
std::string Inflate(std::string_view gz) {
    std::string out;
    EXPECT_EQ(Engine::Gzip::Decompress(gz, 1 << 26, out), Engine::GzipStatus::Ok);
    return out;
}

// The payload of an independent writer's file with the two entries of the vector below.
const char* VectorPayload =
    "0200000006636f6d6d6f6e0a63686172612f66616365000000000100000000000000203030303030303030303030303030303030"
    "303030303030303030303030303031203031323334353637383961626364656630313233343536373839616263646566d2040000"
    "000000002e160000000000000001";

// The order of the Add calls sets the entry indexes: common is 0 and chara/face is 1, which is why
// the dependency appears in the payload as reference 0.
CustomAssetBundleManifest VectorManifest() {
    CustomAssetBundleManifest m;
    // The second half is the low one: {0, 1} is stored as 31 zeros followed by a 1.
    m.Add("common", {}, Hash128{0, 1}, 1234, false);
    m.Add("chara/face", {"common"}, *Hash128::Parse("0123456789abcdef0123456789abcdef"), 5678, true);
    return m;
}

// Builds payloads field by field for the hostile cases.
struct Payload {
    std::string bytes;
    Payload& I32(int32_t v) {
        // Low byte first: 1000 becomes e8 03 00 00. Through the unsigned cast -1 comes out as four
        // ff bytes, which the negative-count cases rely on.
        for (int i = 0; i < 4; ++i) bytes += char((uint32_t(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Payload& I64(int64_t v) {
        for (int i = 0; i < 8; ++i) bytes += char((uint64_t(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Payload& Str(std::string_view s) {
        // The length goes out as a single byte, so s must stay below 128 characters; from 0x80 up
        // the byte would be read as a varint with more bytes to follow.
        bytes += char(s.size());
        bytes += s;
        return *this;
    }
    // Adds bytes with no length in front, for flags, bad lengths and filler.
    Payload& Raw(std::string_view s) {
        bytes += s;
        return *this;
    }
    std::string Gz() const { return Engine::Gzip::Compress(bytes); }
};
const std::string HashA(32, 'a');

// A file of two entries, each with its references (positions), hash HashA, size 1 and flag true.
std::string TwoEntries(std::string_view a, std::string_view b, std::vector<int32_t> refsA,
                       std::vector<int32_t> refsB) {
    Payload p;
    p.I32(2).Str(a).Str(b).I32(int32_t(refsA.size())).I32(int32_t(refsB.size()));
    for (int32_t r : refsA) p.I32(r);
    for (int32_t r : refsB) p.I32(r);
    return p.Str(HashA).Str(HashA).I64(1).I64(1).Raw("\1\1").Gz();
}

}  // namespace

TEST(CustomAssetBundleManifest, WritesAndReadsTheIndependentVector) {
    EXPECT_EQ(CustomAssetBundleManifest::GetAssetBunldeFileNameHash("chara/face").ToString(),
              "989867630e8ace61e6029ceb96a8e00c");

    std::string gz, error;
    ASSERT_TRUE(VectorManifest().ToBytes(gz, error)) << error;
    EXPECT_EQ(ToHex(Inflate(gz)), VectorPayload);

    auto read = CustomAssetBundleManifest::Parse(Engine::Gzip::Compress(FromHex(VectorPayload)), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->GetAllAssetBundles(), (std::vector<std::string>{"common", "chara/face"}));
    EXPECT_EQ(read->GetDirectDependencies("chara/face"), std::vector<std::string>{"common"});
    EXPECT_EQ(read->GetAssetBundleHash("common"), (Hash128{0, 1}));
    EXPECT_EQ(read->GetAssetBundleHash("chara/face").ToString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(read->GetAssetBundleFileSize("common"), 1234);
    EXPECT_EQ(read->GetAssetBundleFileSize("chara/face"), 5678);
    EXPECT_FALSE(read->GetAssetBundleByPlayformFlag("common"));
    EXPECT_TRUE(read->GetAssetBundleByPlayformFlag("chara/face"));
    for (const std::string& name : read->GetAllAssetBundles())
        EXPECT_EQ(read->GetAssetBundleFileNameHash(name),
                  CustomAssetBundleManifest::GetAssetBunldeFileNameHash(name));
}

TEST(CustomAssetBundleManifest, LookupsLowerTheRequestedName) {
    CustomAssetBundleManifest m = VectorManifest();
    m.Add("Upper", {}, {}, 1, false);
    EXPECT_TRUE(m.GetInfo("Chara/Face"));
    // The request is lowered to "upper" while the stored key keeps its capital, so neither
    // spelling matches; names have to be lower case when they are added.
    EXPECT_FALSE(m.GetInfo("Upper")) << "an entry stored with capitals is never found";
    EXPECT_FALSE(m.GetInfo("upper"));
    // An unknown name gives zero values instead of an error, so a caller that must tell a missing
    // entry from an empty one has to ask GetInfo.
    EXPECT_TRUE(m.GetAssetBundleHash("missing").IsZero());
    EXPECT_EQ(m.GetAssetBundleFileSize("missing"), 0);
    EXPECT_FALSE(m.GetAssetBundleByPlayformFlag("missing"));
    EXPECT_TRUE(m.GetDirectDependencies("missing").empty());
    EXPECT_THROW(m.Add("common", {}, {}, 0, false), std::invalid_argument);
}

// A diamond: a needs b and c, and both need d. The walk from a enters b first, lists d, then b; c
// finds d already listed and adds only itself, so each dependency stands ahead of what needs it.
TEST(CustomAssetBundleManifest, AllDependenciesArePostOrderWithoutTheStart) {
    CustomAssetBundleManifest m;
    m.Add("d", {}, {}, 0, false);
    m.Add("b", {"d"}, {}, 0, false);
    m.Add("c", {"d"}, {}, 0, false);
    m.Add("a", {"b", "c"}, {}, 0, false);
    EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(m.GetAllDependencies("A"), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_TRUE(m.GetAllDependencies("d").empty());
    EXPECT_TRUE(m.GetAllDependencies("none").empty());
}

// A chain this long would put 100000 nested calls on the stack if the cycle check or the
// dependency walk called itself once per link.
TEST(CustomAssetBundleManifest, AHundredThousandDeepChainLoadsAndWalks) {
    const int depth = 100000;
    CustomAssetBundleManifest m;
    // Adding from the far end puts b99999 at index 0 and b0 at index 99999, so b0's dependency b1
    // is stored as reference 99998.
    for (int i = depth - 1; i >= 0; --i) {
        std::vector<std::string> deps;
        if (i + 1 < depth) deps.push_back(fmt::format("b{}", i + 1));
        m.Add(fmt::format("b{}", i), deps, Hash128{0, uint64_t(i)}, i, false);
    }
    std::string gz, error;
    ASSERT_TRUE(m.ToBytes(gz, error)) << error;
    auto read = CustomAssetBundleManifest::Parse(gz, error);
    ASSERT_TRUE(read) << error;
    const auto all = read->GetAllDependencies("b0");
    // The start b0 is left out, hence 99999 names, running from the far end of the chain to b0's
    // direct dependency b1.
    ASSERT_EQ(all.size(), size_t(depth - 1));
    EXPECT_EQ(all.front(), "b99999");
    EXPECT_EQ(all.back(), "b1");
}

TEST(CustomAssetBundleManifest, EmptyFileAndDebugTiming) {
    Engine::Testing::EngineHarness h;
    std::string error;
    // Four zero bytes are an entry count of 0 with no columns behind it, which is a whole file and
    // not a truncated one.
    auto empty = CustomAssetBundleManifest::Parse(Engine::Gzip::Compress(std::string(4, '\0')), error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(empty->Count(), 0u);

    // With debug mode forced on, loading must log the time taken by the file name hashes as the
    // last line of the log.
    Zelk::BasicConfig::SetDebugModeOverride(true);
    ASSERT_TRUE(CustomAssetBundleManifest::Parse(Engine::Gzip::Compress(FromHex(VectorPayload)), error));
    const auto& logs = Zelk::ZelkDebug::BasicLogObject().Logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(logs.back().starts_with("CreateFileNameHash:") && logs.back().ends_with("ms")) << logs.back();
    // Lifts the override, so that debug mode is no longer forced for what runs next in the
    // process.
    Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
}

TEST(CustomAssetBundleManifest, HostileFilesFailWholeWithTheirReason) {
    const std::string tail = Payload().Str(HashA).I64(1).Raw(std::string(1, '\1')).bytes;
    struct Case {
        const char* what;
        std::string gz;
        const char* message;
        bool pastDefaultCaps = true;  // also refused by the reader's default caps
    };
    std::string bomb = Payload().I32(0).bytes + std::string(size_t(2) << 20, '\0');
    const Case cases[] = {
        {"not gzip", "plain bytes", "not a gzip stream"},
        {"truncated gzip", Payload().I32(0).Gz().substr(0, 12), "truncated"},
        {"no count", Payload().Gz(), "no entry count"},
        {"negative count", Payload().I32(-1).Gz(), "negative entry count -1"},
        {"count past the end", Payload().I32(1000000).Str("a").Gz(), "entry count 1000000 is past the end"},
        {"varint over 5 bytes",
         Payload().I32(1).Raw(std::string("\x80\x80\x80\x80\x80\x01", 6)).Raw(std::string(60, 'x')).Gz(),
         "more than 5 bytes"},
        {"string past the end", Payload().I32(1).Raw("\x7f").Raw(std::string(50, 'x')).Gz(),
         "a string past the end"},
        {"unsafe name", Payload{Payload().I32(1).Str("../up").I32(0).bytes + tail}.Gz(),
         "'.' or '..' path segment"},
        {"negative dependency count", Payload{Payload().I32(1).Str("a").I32(-3).bytes + tail}.Gz(),
         "negative dependency count"},
        {"dependency counts past the end", Payload{Payload().I32(1).Str("a").I32(1000).bytes + tail}.Gz(),
         "run past the end"},
        {"reference -1", Payload{Payload().I32(1).Str("a").I32(1).I32(-1).bytes + tail}.Gz(),
         "reference -1 is out of range"},
        {"reference N", Payload{Payload().I32(1).Str("a").I32(1).I32(1).bytes + tail}.Gz(),
         "reference 1 is out of range"},
        {"self-dependency", Payload{Payload().I32(1).Str("a").I32(1).I32(0).bytes + tail}.Gz(),
         "'a' depends on itself"},
        {"cycle", TwoEntries("a", "b", {1}, {0}), "depends on itself"},
        {"hash of 31 digits",
         Payload().I32(1).Str("a").I32(0).Str(HashA.substr(1)).I64(1).Raw("\1").Raw("xxxxx").Gz(),
         "not 32 hex digits"},
        {"hash not hex", Payload().I32(1).Str("a").I32(0).Str(std::string(32, 'g')).I64(1).Raw("\1").Gz(),
         "not 32 hex digits"},
        {"missing flag", Payload().I32(1).Str("a").I32(0).Str(HashA).I64(1).Gz(), "run past the end"},
        {"size -1", Payload().I32(1).Str("a").I32(0).Str(HashA).I64(-1).Raw("\1").Gz(),
         "file size of -1, outside 0 to 1073741824"},
        {"size past the cap",
         Payload().I32(1).Str("a").I32(0).Str(HashA).I64(int64_t(1) << 62).Raw("\1").Gz(),
         "file size of 4611686018427387904, outside"},
        {"duplicate name", TwoEntries("a", "a", {}, {}), "'a' is listed twice"},
        {"names that differ only in case", TwoEntries("common", "COMMON", {1}, {}),
         "'common' is listed twice ('COMMON' differs only in case)"},
        {"inflates past the cap", Engine::Gzip::Compress(bomb), "inflates to more than 1048576 bytes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto m = CustomAssetBundleManifest::Parse(c.gz, error, size_t(1) << 20);
        EXPECT_FALSE(m);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        if (c.pastDefaultCaps) {
            EXPECT_THROW(CustomAssetBundleManifest{c.gz}, std::runtime_error);
        }
    }
}

TEST(CustomAssetBundleManifest, SaveIsAtomicAndRefusesUnknownDependencies) {
    Engine::Testing::EngineHarness h;
    std::filesystem::create_directories(h.TempDir());
    const std::string path = h.TempDir() + "/CustomLinuxManifest";
    std::string error;
    ASSERT_TRUE(VectorManifest().Save(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    auto read = CustomAssetBundleManifest::Parse(saved, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Count(), 2u);

    CustomAssetBundleManifest broken = VectorManifest();
    broken.Add("stage", {"common", "ghost"}, {}, 1, false);
    EXPECT_FALSE(broken.Save(path, &error));
    EXPECT_NE(error.find("'stage' depends on 'ghost'"), std::string::npos) << error;
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), saved)
        << "the old file is left as it was";

    CustomAssetBundleManifest cyclic;
    cyclic.Add("x", {"y"}, {}, 1, false);
    cyclic.Add("y", {"x"}, {}, 1, false);
    EXPECT_FALSE(cyclic.Save(path, &error));
    EXPECT_NE(error.find("depends on itself"), std::string::npos) << error;
    EXPECT_EQ(cyclic.GetAllDependencies("x"), std::vector<std::string>{"y"}) << "walks end on a cycle";
}

TEST(CustomAssetBundleManifest, NamesCompareAsLookupsDo) {
    // Files listing both spellings are refused (HostileFilesFailWholeWithTheirReason); a table built
    // by hand keeps to the same rule.
    std::string error;
    CustomAssetBundleManifest m;
    m.Add("common", {}, {}, 1, false);
    EXPECT_THROW(m.Add("COMMON", {}, {}, 1, false), std::invalid_argument);
    // A dependency spelled otherwise names the entry a look-up of it finds, and no walk includes
    // its start whatever its spelling.
    m.Add("stage", {"Common", "STAGE"}, {}, 1, false);
    EXPECT_EQ(m.GetAllDependencies("Stage"), std::vector<std::string>{"Common"});
    std::string gz;
    CustomAssetBundleManifest cyclic = m;
    EXPECT_FALSE(cyclic.ToBytes(gz, error)) << "STAGE is stage: a self-dependency";
    EXPECT_NE(error.find("depends on itself"), std::string::npos) << error;

    CustomAssetBundleManifest fine;
    fine.Add("common", {}, {}, 1, false);
    fine.Add("stage", {"COMMON"}, {}, 1, false);
    ASSERT_TRUE(fine.ToBytes(gz, error)) << error;
    auto read = CustomAssetBundleManifest::Parse(gz, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->GetDirectDependencies("stage"), std::vector<std::string>{"common"});
}

TEST(CustomAssetBundleManifest, SizesUpToTheCapAndTrailingBytes) {
    // Bytes after the last column are a later writer's column: the entries still load.
    Payload p;
    p.I32(1).Str("a").I32(0).Str(HashA).I64(CustomAssetBundleManifest::DefaultMaxFileSize).Raw("\1");
    std::string error;
    auto read = CustomAssetBundleManifest::Parse(Payload{p.bytes + "more columns"}.Gz(), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->GetAssetBundleFileSize("a"), CustomAssetBundleManifest::DefaultMaxFileSize);
    // A reader's own cap.
    EXPECT_FALSE(CustomAssetBundleManifest::Parse(p.Gz(), error,
                                                  CustomAssetBundleManifest::DefaultMaxInflatedSize, 1000));
    EXPECT_NE(error.find("outside 0 to 1000"), std::string::npos) << error;
}
