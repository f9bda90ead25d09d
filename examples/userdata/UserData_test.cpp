// The password-protected profile: the program end to end, and the sealed form on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "examples/ExampleProcess.h"
#include "examples/userdata/PasswordRecord.h"
#include "lib/foundation/crypto/Base64.h"

namespace fs = std::filesystem;
using Examples::PasswordRecord;
using Result = PasswordRecord::Result;

namespace {

// Checks password-sealed profile storage at two levels. The fixture tests launch the built program
// with a scratch settings folder, feed the password through its input, and judge exit code, output
// and the bytes of settings.json. The remaining tests call PasswordRecord directly, where single
// fields of the sealed JSON can be altered. Within a program test the runs share the folder, so
// each run sees what earlier ones saved and their order matters.
class UserDataProgram : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time apart; tests within one process
    // reuse the path, so it is cleared both before and after each.
    fs::path dir = fs::temp_directory_path() / ("zelk-userdata-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

    Examples::ProcessResult Run(std::vector<std::string> args, const std::string& input) {
        // The option belongs to the main command, so it must come before the subcommand name.
        args.insert(args.begin(), {"--data-dir", dir.string()});
        return Examples::RunProcess(EXAMPLE_BINARY, args, input);
    }
    // Gives the raw file bytes, or an empty string if the file does not exist.
    std::string Settings() const {
        std::ifstream in(dir / "settings.json", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(UserDataProgram, SavedUnderAPasswordLoadsBackOnlyWithIt) {
    auto saved = Run({"save", "Mika", "likes cranes"}, "open sesame\n");
    ASSERT_EQ(saved.code, 0) << saved.err;
    const std::string stored = Settings();
    // Nothing of the profile or the password is in the clear.
    for (const char* clear : {"Mika", "likes cranes", "open sesame"})
        EXPECT_EQ(stored.find(clear), std::string::npos);

    auto loaded = Run({"load"}, "open sesame\n");
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(nlohmann::json::parse(loaded.out),
              (nlohmann::json{{"name", "Mika"}, {"note", "likes cranes"}, {"saves", 1}}));

    // A wrong password neither reads nor replaces the record.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"load"}, {"save", "Intruder"}}) {
        // One extra character derives a different key and IV, so the marker does not decrypt. A
        // save over an existing record has to open it first, and so is refused before anything is
        // written.
        auto refused = Run(args, "open sesame!\n");
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("wrong password; the record is unchanged"), std::string::npos)
            << refused.err;
        EXPECT_EQ(Settings(), stored);
    }

    // The right one replaces it, under a fresh salt.
    ASSERT_EQ(Run({"save", "Mika", "second"}, "open sesame\n").code, 0);
    EXPECT_NE(Settings(), stored);
    loaded = Run({"load"}, "open sesame\n");
    // The count lives inside the sealed text: the second save opened the record holding 1 and
    // sealed 2.
    EXPECT_EQ(nlohmann::json::parse(loaded.out)["saves"], 2);
    EXPECT_EQ(loaded.err.find("open sesame"), std::string::npos);
}

TEST_F(UserDataProgram, MissingPasswordRecordOrCommandAreClearErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string says;
    } cases[] = {
        {{"load"}, "pw\n", 1, "no profile saved yet"},
        {{"save", "Mika"}, "", 2, "a password is needed"},
        {{"save", "Mika"}, "\n", 2, "a password is needed"},
        {{}, "", 2, "Try 'zelk-example-userdata --help'"},
        {{"save"}, "pw\n", 2, "NAME"},
    };
    // Every case stops before the settings are written, so they can share one folder in any order.
    // End of input and an empty line both count as no password, while load reports the absent
    // record before asking for one.
    for (const auto& c : cases) {
        auto r = Run(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "settings.json"));
    EXPECT_EQ(Examples::RunProcess(EXAMPLE_BINARY, {"--help"}).code, 0);
}

TEST(PasswordRecord, SameTextAndPasswordSealDifferentlyEachTime) {
    const std::string a = PasswordRecord::Seal("pw", R"({"x":1})"),
                      b = PasswordRecord::Seal("pw", R"({"x":1})");
    EXPECT_NE(a, b);
    std::string text;
    EXPECT_EQ(PasswordRecord::Open("pw", b, text), Result::Opened);
    EXPECT_EQ(text, R"({"x":1})");
}

TEST(PasswordRecord, DamagedFormsAreRefusedAndLeaveTheOutputAlone) {
    const nlohmann::json good =
        nlohmann::json::parse(PasswordRecord::Seal("pw", R"({"name":"a long enough profile text"})"));
    const std::string data = good["data"];
    // Changes one field of a valid record, so the other fields cannot be the reason for a refusal.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    // The last 32-byte block dropped: whole blocks still, but the text ends early.
    auto bytes = Zelk::Base64::Decode(data);
    // The 16-byte marker and 37 bytes of text are zero-padded from 53 to 64, two blocks. Dropping
    // one leaves the marker and 16 bytes of text, so the password is accepted and the JSON check
    // has to refuse the rest.
    bytes.resize(bytes.size() - 32);
    const std::string shortened = Zelk::Base64::Encode(bytes);
    // A changed salt of sufficient length derives another key, which looks the same as a wrong
    // password; the other cases fail on form, decryption or the JSON check.
    const std::pair<std::string, Result> cases[] = {
        {"not json", Result::Damaged},
        {with("format", 2), Result::Damaged},
        {with("salt", 7), Result::Damaged},
        {with("salt", "short"), Result::Damaged},
        {with("data", "not*base64"), Result::Damaged},
        {with("data", data.substr(0, 8)), Result::Damaged},
        {with("data", shortened), Result::Damaged},
        {with("salt", "another salt, same password"), Result::WrongPassword},
    };
    for (const auto& [stored, expected] : cases) {
        std::string text = "untouched";
        EXPECT_EQ(PasswordRecord::Open("pw", stored, text), expected) << stored;
        EXPECT_EQ(text, "untouched");
    }
}

}  // namespace
