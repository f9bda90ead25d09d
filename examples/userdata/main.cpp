// zelk-example-userdata: a small profile kept in the engine's settings, encrypted under a password
// the user types (PasswordRecord: Zelk's EncrypterExtension with a fresh salt per save).
//   zelk-example-userdata [--data-dir DIR] save NAME [NOTE]
//   zelk-example-userdata [--data-dir DIR] load
// The password is read from the terminal without echo (a new one twice), or as one line of
// standard input. Exit 0 done, 1 refused or failed (wrong password, damaged or missing record),
// 2 usage. The password is never printed, logged or stored.
#include <termios.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "engine/platform/PersistentSettings.h"
#include "examples/userdata/PasswordRecord.h"

namespace {

using Examples::PasswordRecord;

constexpr int Done = 0, Failed = 1, Usage = 2;
constexpr const char* SettingsKey = "Examples.UserData";

struct Profile {
    std::string name;
    std::string note;
    int saves = 0;
    void Serialize(Engine::Archive& ar) {
        ar.Field("name", name);
        ar.Field("note", note);
        ar.Field("saves", saves);
    }
};

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zelk-example-userdata: %s\n", message.c_str());
    return code;
}

// One line from standard input; on a terminal the typing is not shown.
std::optional<std::string> ReadSecretLine(const char* prompt) {
    const bool terminal = isatty(STDIN_FILENO);
    termios old{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    if (!read) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The password of the record; a new record's is typed twice on a terminal.
// Without one, `code` and `error` say why: no password is a usage error, a mistyped repeat a refusal.
std::optional<std::string> AskPassword(bool isNew, int& code, std::string& error) {
    std::optional<std::string> password = ReadSecretLine(isNew ? "New password: " : "Password: ");
    if (!password || password->empty()) {
        code = Usage;
        error = "a password is needed (typed, or one line of standard input)";
        return std::nullopt;
    }
    if (isNew && isatty(STDIN_FILENO)) {
        std::optional<std::string> again = ReadSecretLine("The same password again: ");
        if (!again || *again != *password) {
            code = Failed;
            error = "the two passwords differ; nothing was saved";
            return std::nullopt;
        }
    }
    return password;
}

const char* Refusal(PasswordRecord::Result result) {
    return result == PasswordRecord::Result::WrongPassword
               ? "wrong password; the record is unchanged"
               : "the stored record is damaged; it is left as it is";
}

int Save(const std::string& name, const std::string& note) {
    const bool exists = Engine::PersistentSettings::HasKey(SettingsKey);
    std::string error;
    int code = Done;
    std::optional<std::string> password = AskPassword(!exists, code, error);
    if (!password) return Fail(code, error);
    Profile profile;
    if (exists) {
        // Only the password of the record may replace it.
        std::string json;
        auto result =
            PasswordRecord::Open(*password, Engine::PersistentSettings::GetString(SettingsKey), json);
        if (result != PasswordRecord::Result::Opened) return Fail(Failed, Refusal(result));
        if (!Engine::JsonUtility::FromJsonOverwrite(json, profile, &error))
            return Fail(Failed, "the stored record is not a profile: " + error);
    }
    profile.name = name;
    profile.note = note;
    ++profile.saves;
    Engine::PersistentSettings::SetString(
        SettingsKey, PasswordRecord::Seal(*password, Engine::JsonUtility::ToJson(profile)));
    if (!Engine::PersistentSettings::Save()) return Fail(Failed, "the settings file could not be written");
    std::fprintf(stderr, "saved the profile of %s (save %d) in %s\n", profile.name.c_str(), profile.saves,
                 Engine::PersistentSettings::FilePath().c_str());
    return Done;
}

int Load() {
    if (!Engine::PersistentSettings::HasKey(SettingsKey))
        return Fail(Failed, "no profile saved yet (use 'save NAME')");
    std::string error;
    int code = Done;
    std::optional<std::string> password = AskPassword(false, code, error);
    if (!password) return Fail(code, error);
    std::string json;
    auto result = PasswordRecord::Open(*password, Engine::PersistentSettings::GetString(SettingsKey), json);
    if (result != PasswordRecord::Result::Opened) return Fail(Failed, Refusal(result));
    Profile profile;
    if (!Engine::JsonUtility::FromJsonOverwrite(json, profile, &error))
        return Fail(Failed, "the stored record is not a profile: " + error);
    std::printf("%s\n", Engine::JsonUtility::ToJson(profile).c_str());
    return Done;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"A profile kept encrypted under a password you type (Zelk's EncrypterExtension)."};
    app.set_help_flag("-h,--help", "print this help and exit");
    std::string dataDir, name, note;
    app.add_option("--data-dir", dataDir, "settings folder (default: XDG data home zelk-example-userdata/)");
    auto* save = app.add_subcommand(
        "save", "save the profile NAME [NOTE] under the password (a new one, or the record's)");
    save->add_option("NAME", name, "the profile's name")->required();
    save->add_option("NOTE", note, "a line of text kept with it");
    auto* load = app.add_subcommand("load", "print the profile as JSON, given its password");
    app.require_subcommand(1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr,
                     "zelk-example-userdata: %s\nTry 'zelk-example-userdata --help' for more information.\n",
                     e.what());
        return Usage;
    }
    Engine::Application::SetProductName("zelk-example-userdata");
    if (!dataDir.empty()) Engine::Application::SetPersistentDataPath(dataDir);
    if (save->parsed()) return Save(name, note);
    if (load->parsed()) return Load();
    return Usage;
}
