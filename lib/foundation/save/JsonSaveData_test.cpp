/*
 * Follows a small record into the settings file and back, covering the entry key, the encrypted
 * form, the choice of cipher key, damaged entries and failing storage. The fixture gives each test
 * a settings file of its own and the test key, and gathers error lines in `errors`, which several
 * tests clear just before the step whose messages they check. Restart() drops the settings held in
 * memory, so what is read after it comes from the file. Storage faults last only as long as the
 * block holding the ScopedFileSystem.
 */
#include "lib/foundation/save/JsonSaveData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/Trace.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"
#include "lib/foundation/save/SaveRecordCodec.h"
#include "lib/foundation/save/SaveTestEnvironment.h"
#include "tests/support/FaultyFileSystem.h"

namespace Zelk {
namespace {

using Engine::PersistentSettings;
using Testing::TestSaveKey;

// The defaults 7 and "default" are how the tests recognise a record that was not restored, so a
// test that checks a restore has to save something else. The field names and their number also fix
// the JSON lengths expected by StoredTextIsIvThenZeroPaddedCipherText.
struct ProbeRecord : JsonSaveData<ProbeRecord> {
    static constexpr const char* TypeFullName = "Zelk.Tests.ProbeRecord";
    int number = 7;
    std::string text = "default";
    void Serialize(Engine::Archive& ar) {
        ar.Field("number", number);
        ar.Field("text", text);
    }
    // SaveDataKey() is protected in the base; this opens it to the key test.
    static std::string Key() { return SaveDataKey(); }
};

// Being a literal, it catches a change in how keys are derived, which would leave entries already
// stored under the old key unfound.
const std::string ProbeKey = "WmVsay5UZXN0cy5Qcm9iZVJlY29yZA==";  // Base64 of "Zelk.Tests.ProbeRecord"

// The saveWritten events among captured trace events (errors are traced too).
std::vector<nlohmann::json> SaveEvents(const nlohmann::json& events) {
    // An event without an "event" field reads as "" and is left out.
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
        if (e.value("event", "") == "saveWritten") out.push_back(e);
    return out;
}

// Well-formed Base64 of n equal bytes. It gets past the Base64 step, so the length or the
// decrypted content decides where reading stops.
std::string Bytes64(std::size_t n) {
    return Base64::Encode(std::vector<std::uint8_t>(n, 0x5a));
}

class JsonSaveDataTest : public Testing::SaveTestEnvironment {
protected:
    static ProbeRecord Make(int number, std::string text) {
        ProbeRecord r;
        r.number = number;
        r.text = std::move(text);
        return r;
    }
    std::string Stored() { return PersistentSettings::GetString(ProbeKey); }
    // The raw entry: bytes 0 to 15 are the IV, the cipher text follows.
    std::vector<std::uint8_t> StoredBytes() { return Base64::Decode(Stored()); }
};

TEST_F(JsonSaveDataTest, EntryKeyIsBase64OfTheDottedTypeName) {
    EXPECT_EQ(ProbeRecord::Key(), ProbeKey);
}

TEST_F(JsonSaveDataTest, LoadWithoutAnEntryGivesTheDefaultsAndCreatesNothing) {
    ProbeRecord r = ProbeRecord::Load();
    EXPECT_EQ(r.number, 7);
    EXPECT_EQ(r.text, "default");
    EXPECT_FALSE(ProbeRecord::IsExist());
    EXPECT_TRUE(errors.empty());
    // The file appears only on a flush, so its absence shows that Load wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(JsonSaveDataTest, SaveFlushesLoadRestoresDeleteRemoves) {
    Engine::Trace::CaptureBegin();
    ProbeRecord r = Make(42, "héllo \"quoted\"");
    EXPECT_TRUE(r.Save());
    auto events = SaveEvents(Engine::Trace::CaptureEnd());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "saveWritten");
    EXPECT_EQ(events[0]["record"], "Zelk.Tests.ProbeRecord");

    Restart();  // read back from the file, not from memory
    EXPECT_TRUE(ProbeRecord::IsExist());
    ProbeRecord back = ProbeRecord::Load();
    EXPECT_EQ(back.number, 42);
    EXPECT_EQ(back.text, "héllo \"quoted\"");

    // Delete flushes by itself; without that, the Restart below would bring the entry back from
    // the file.
    back.Delete();
    Restart();
    EXPECT_FALSE(ProbeRecord::IsExist());
    EXPECT_TRUE(errors.empty());
}

TEST_F(JsonSaveDataTest, StoredTextIsIvThenZeroPaddedCipherText) {
    // The JSON around an empty text, {"number":7,"text":""}, takes 22 characters, so 10 more make
    // 32 and 11 more make 33. Zero padding adds nothing to a whole number of blocks: 32 stays 32,
    // while 33 grows to 48 and 22 to 32. The extra 16 stored bytes are the IV.
    struct Case {
        std::size_t textLength;
        std::size_t jsonLength;
        std::size_t storedBytes;
    } cases[] = {{10, 32, 16 + 32}, {11, 33, 16 + 48}, {0, 22, 16 + 32}};
    for (const Case& c : cases) {
        ProbeRecord r = Make(7, std::string(c.textLength, 'x'));
        std::string json = Engine::JsonUtility::ToJson(r);
        ASSERT_EQ(json.size(), c.jsonLength) << json;
        ASSERT_TRUE(r.Save());
        auto bytes = StoredBytes();
        ASSERT_EQ(bytes.size(), c.storedBytes) << json;
        // Decrypted independently: the JSON text, then zeros up to the block.
        Encrypter::ByteView all(bytes);
        // The test key is plain ASCII, so its first 16 characters are also its first 16 bytes, the
        // same cipher key that Save uses.
        auto plain = Encrypter::Decrypt(all.subspan(16), TestSaveKey.substr(0, 16), all.first(16), 128);
        ASSERT_EQ(plain.size(), c.storedBytes - 16);
        EXPECT_EQ(std::string(plain.begin(), plain.begin() + json.size()), json);
        for (std::size_t i = json.size(); i < plain.size(); ++i) EXPECT_EQ(plain[i], 0) << i;
    }
}

TEST_F(JsonSaveDataTest, EverySaveDrawsAFreshIv) {
    ProbeRecord r = Make(3, "same");
    ASSERT_TRUE(r.Save());
    std::string first = Stored();
    ASSERT_TRUE(r.Save());
    std::string second = Stored();
    EXPECT_NE(first, second);
    EXPECT_EQ(ProbeRecord::Load().number, 3);
    // The earlier text still loads because each entry carries its own IV; nothing about the latest
    // save is needed to read it.
    PersistentSettings::SetString(ProbeKey, first);
    EXPECT_EQ(ProbeRecord::Load().number, 3);
}

TEST_F(JsonSaveDataTest, EmptyEntryCountsAsNoEntry) {
    PersistentSettings::SetString(ProbeKey, "");
    EXPECT_EQ(ProbeRecord::Load().number, 7);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ProbeRecord::IsExist());  // nothing to repair, so nothing removed
}

TEST_F(JsonSaveDataTest, DamagedEntryLoadsDefaultsLogsAndIsRemovedWithoutFlush) {
    // Has to equal what SaveKey::CipherKey gives for the test key. Otherwise the entries made with
    // it would fail at decryption and not at the JSON step they are meant to reach.
    const std::string key16 = TestSaveKey.substr(0, 16);
    auto encrypted = [&](std::string_view json, std::string_view key) {
        std::string stored;
        EXPECT_TRUE(SaveRecordCodec::Encode(json, key, stored).ok());
        return stored;
    };
    // The cases go roughly in the order of the reading steps: Base64, length, decryption, then
    // JSON and its fields. "another key 1234" is itself 16 bytes, so Encode accepts it and the
    // mismatch shows only on reading.
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"not Base64", "this is not base64!"},
        {"Base64 with whitespace", Bytes64(48).insert(4, " ")},
        {"shorter than the IV", Bytes64(10)},
        {"IV only", Bytes64(16)},
        {"not whole blocks", Bytes64(16 + 20)},
        {"random blocks", Bytes64(16 + 32)},
        {"another key", encrypted(R"({"number":1,"text":"a"})", "another key 1234")},
        {"not JSON", encrypted("plain words", key16)},
        {"JSON but not an object", encrypted("[1,2,3]", key16)},
        {"fields of the wrong type", encrypted(R"({"number":"seven"})", key16)},
        {"JSON followed by junk", encrypted(R"({"number":1}xyz)", key16)},
    };
    // Counts the copies already made, since they pile up in one folder. In the first pass the
    // condition `round++` sees 0 and the name gets no number; in the second it sees 1, round
    // becomes 2, and round - 1 gives ".1".
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistentSettings::SetString(ProbeKey, c.stored);
        // Puts the damaged entry into the file, which the check after Restart at the end of the
        // pass depends on.
        ASSERT_TRUE(PersistentSettings::Save());
        errors.clear();

        ProbeRecord r = ProbeRecord::Load();
        EXPECT_EQ(r.number, 7);
        EXPECT_EQ(r.text, "default");
        ASSERT_FALSE(errors.empty());
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the reason after it open.
        EXPECT_EQ(errors.back().rfind("Load Error: Zelk.Tests.ProbeRecord: ", 0), 0u) << errors.back();
        EXPECT_FALSE(ProbeRecord::IsExist());
        // Kept next to the settings file first, in its form, each in a copy of its own.
        const std::string kept = file + ".Zelk.Tests.ProbeRecord" +
                                 (round++ ? "." + std::to_string(round - 1) : std::string()) + ".unreadable";
        std::ifstream in(kept);
        // With exceptions off, a missing or malformed copy parses to a discarded value, which
        // is_object() then reports as a test failure.
        const auto copy = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(copy.is_object()) << kept;
        EXPECT_EQ(copy, nlohmann::json({{ProbeKey, c.stored}}));

        // Removed in memory only: a second load is silent, the file still holds the entry.
        errors.clear();
        EXPECT_EQ(ProbeRecord::Load().number, 7);
        EXPECT_TRUE(errors.empty());
        Restart();
        EXPECT_EQ(Stored(), c.stored);
    }
}

// When the copy cannot be made, that is said too; the game still gets its defaults.
TEST_F(JsonSaveDataTest, AnUnreadableEntryThatCannotBeKeptIsSaidSo) {
    PersistentSettings::SetString(ProbeKey, "this is not base64!");
    Engine::Testing::FaultyFileSystem disk;
    // Only creating a new file fails, which is the step that makes the copy.
    disk.Fail(Engine::Testing::FileOp::CreateNew, std::errc::no_space_on_device);
    Engine::ScopedFileSystem scoped(disk);
    EXPECT_EQ(ProbeRecord::Load().number, 7);
    // The first line tells why the entry is unreadable, the second why no copy was kept.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Load Error: Zelk.Tests.ProbeRecord: the unreadable entry could not be kept (" +
                             std::make_error_code(std::errc::no_space_on_device).message() + ")");
}

TEST_F(JsonSaveDataTest, OnlyTheFirstSixteenCharactersOfTheKeyCount) {
    // Both keys share the 16 characters up to "f"; CipherKey cuts off the differing tails, so the
    // second run decrypts what the first encrypted.
    SaveKey::SetProvider([] { return std::string("0123456789abcdefFIRST"); });
    ASSERT_TRUE(Make(5, "k").Save());
    SaveKey::SetProvider([] { return std::string("0123456789abcdefSECOND"); });
    EXPECT_EQ(ProbeRecord::Load().number, 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JsonSaveDataTest, MultiByteKeysPickTheAesKeySize) {
    // "é" takes two bytes in UTF-8, so eight of them and eight digits make 16 characters but 24
    // bytes, and sixteen make 32. The last key has 14 good characters followed by 0xff, which
    // cannot start a sequence.
    struct Case {
        std::string key;
        std::size_t cipherKeyBytes;  // 0: unusable
    } cases[] = {
        {"0123456789abcdef", 16},
        {"éééééééé01234567", 24},
        {"éééééééééééééééé", 32},
        {"é0123456789abcde", 0},  // 17 bytes
        {"0123456789abcde", 0},   // 15 characters
        {std::string("0123456789abcd\xff\xfe"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SaveKey::SetProvider([k = c.key] { return k; });
        std::string cipherKey;
        Status status = SaveKey::CipherKey(cipherKey);
        if (c.cipherKeyBytes == 0) {
            EXPECT_EQ(status.code(), Status::Code::InvalidArgument);
            EXPECT_TRUE(cipherKey.empty());
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.ToString();
        EXPECT_EQ(cipherKey.size(), c.cipherKeyBytes);
        // The key size doubles as the saved number, so a record left by an earlier pass cannot
        // pass for this one.
        ASSERT_TRUE(Make(int(c.cipherKeyBytes), "m").Save());
        EXPECT_EQ(ProbeRecord::Load().number, int(c.cipherKeyBytes));
    }
    EXPECT_TRUE(errors.empty());
}

// Without a usable key the stored progress must outlive the run, not be wiped by it.
TEST_F(JsonSaveDataTest, RecordSurvivesARunWithoutAUsableKey) {
    ASSERT_TRUE(Make(12, "kept").Save());
    const std::string original = Stored();
    // The four ways to have no usable key: no provider, empty text, too few characters, and a
    // provider that throws.
    std::function<std::string()> noKeys[] = {
        nullptr, [] { return std::string(); }, [] { return std::string("short"); },
        []() -> std::string { throw std::runtime_error("config gone"); }};
    for (auto& provider : noKeys) {
        Restart();
        SaveKey::SetProvider(provider);
        errors.clear();
        Engine::Trace::CaptureBegin();

        ProbeRecord r = ProbeRecord::Load();
        EXPECT_EQ(r.number, 7);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Load Error: Zelk.Tests.ProbeRecord: ", 0), 0u) << errors[0];
        EXPECT_TRUE(ProbeRecord::IsExist());

        // A save of the defaults just loaded is what would wipe the progress, so it has to be
        // refused.
        r.number = 99;
        EXPECT_FALSE(r.Save());
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[1].rfind("Save Error: Zelk.Tests.ProbeRecord: ", 0), 0u) << errors[1];
        EXPECT_TRUE(SaveEvents(Engine::Trace::CaptureEnd()).empty());
        // Someone else flushing the settings later keeps it too.
        ASSERT_TRUE(PersistentSettings::Save());
    }
    Restart();
    SaveKey::SetProvider([] { return TestSaveKey; });
    // Comparing the text, not just the record, also rules out a rewrite: encrypting the same
    // record again would draw another IV and change it.
    EXPECT_EQ(Stored(), original);
    ProbeRecord back = ProbeRecord::Load();
    EXPECT_EQ(back.number, 12);
    EXPECT_EQ(back.text, "kept");
}

// Storage that fails at any step of the flush: Save says false, nothing is traced as written, and
// the record on storage is the old one.
TEST_F(JsonSaveDataTest, SaveThatCannotReachStorageSaysSoAndKeepsTheOldRecord) {
    using Engine::Testing::FileOp;
    // This folder is never created, so the first case fails on the real disk without any armed
    // fault.
    const std::string missingFolder = (dir / "missing-folder" / "settings.json").string();
    struct Case {
        const char* name;
        std::function<void(Engine::Testing::FaultyFileSystem&)> arm;
    } cases[] = {
        {"the settings folder is gone (real disk)", [&](auto&) { PersistentSettings::Reset(missingFolder); }},
        {"disk full", [](auto& f) { f.DiskFull(); }},
        {"write EIO after some bytes", [](auto& f) { f.FailWritesAfter(64, std::errc::io_error); }},
        {"fsync EIO", [](auto& f) { f.Fail(FileOp::Sync); }},
        {"rename EIO", [](auto& f) { f.Fail(FileOp::Rename); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also points the settings back at `file`, which the first case moved elsewhere.
        Restart();
        // Saved before the faulty file system is in place, so there is an old record on storage to
        // keep.
        ASSERT_TRUE(Make(1, "old").Save());
        errors.clear();
        Engine::Trace::CaptureBegin();
        {
            Engine::Testing::FaultyFileSystem faulty;
            c.arm(faulty);
            Engine::ScopedFileSystem use(faulty);
            EXPECT_FALSE(Make(2, "new").Save());
        }
        EXPECT_TRUE(SaveEvents(Engine::Trace::CaptureEnd()).empty());
        ASSERT_FALSE(errors.empty());
        // Only the last line is fixed; other error lines may come before it.
        EXPECT_EQ(errors.back(),
                  "Save Error: Zelk.Tests.ProbeRecord: the settings could not be written to storage");
        // Memory may differ from storage after a failed flush, so the old record is looked for in
        // the file.
        Restart();
        EXPECT_EQ(ProbeRecord::Load().text, "old");
    }
}

// The settings file cannot be read at start: the record loads as defaults, and saving it must not
// replace the stored one with them.
TEST_F(JsonSaveDataTest, RecordOnAnUnreadableDiskIsNotOverwritten) {
    ASSERT_TRUE(Make(5, "stored").Save());
    Restart();
    {
        Engine::Testing::FaultyFileSystem faulty;
        // The settings must be read on first use, inside Load, for this to bite: Restart has
        // already run on the working disk.
        faulty.FailReadsAfter(10);
        Engine::ScopedFileSystem use(faulty);
        EXPECT_EQ(ProbeRecord::Load().number, 7);
    }
    errors.clear();
    // The disk works again here, yet the save must still fail, because the settings in memory came
    // from a failed read and flushing them would replace the stored record.
    EXPECT_FALSE(Make(6, "over").Save());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              "Save Error: Zelk.Tests.ProbeRecord: the settings could not be written to storage");
    // A fresh read on the working disk ends that state and finds the first record untouched.
    Restart();
    ProbeRecord back = ProbeRecord::Load();
    EXPECT_EQ(back.number, 5);
    EXPECT_EQ(back.text, "stored");
}

}  // namespace
}  // namespace Zelk
