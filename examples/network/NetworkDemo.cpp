#include "examples/network/NetworkDemo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "examples/common/ExampleOutput.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/SessionCommands.h"

namespace Examples {

ENGINE_REGISTER_TYPE(NetworkDemo)

namespace {
using namespace Zelk::Network;

// File-level rather than members, because the static accessors are called without a NetworkDemo at
// hand. allSucceeded starts false, so a run that stops before its chain ends counts as not
// succeeded.
bool quitWhenDone = false;
bool allSucceeded = false;
constexpr int QuitAfterFrames = 10;
constexpr size_t ChangesShown = 3;

Engine::Color ChipColor(int state) {
    switch (state) {
        case 1:
            return {0.95f, 0.55f, 0.24f, 1};  // sending
        case 2:
            return {0.36f, 0.62f, 0.38f, 1};  // succeeded
        case 3:
            return {0.5f, 0.58f, 0.66f, 1};  // skipped
        case 4:
            return {0.8f, 0.3f, 0.25f, 1};  // failed
        default:
            return {0.72f, 0.68f, 0.64f, 1};
    }
}

// Pass null for `e` when nothing failed: type, level and errorId then read "None", 0 and 0. The
// account flag is read at the moment of printing, so it can differ between the lines of one chain.
void PrintOutcome(const char* api, const char* outcome, const NetworkException* e) {
    nlohmann::ordered_json line;
    line["api"] = api;
    line["outcome"] = outcome;
    line["type"] = e ? ToString(e->ClientErrorType()) : "None";
    line["level"] = e ? static_cast<int>(e->ErrorLevel()) : 0;
    line["errorId"] = e ? e->ErrorId() : 0;
    line["account"] = NetworkManager::IsEntry();
    PrintJsonLine(line);
}

std::string UtcTime(int64_t seconds) {
    // Zero or less means that no server time is known yet.
    if (seconds <= 0) return "\u2014";
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    // ShowActivity cuts the clock out of this layout by position: the date and a space fill 11
    // characters, so substr(11, 8) of "2001-02-03 04:05:06 UTC" is "04:05:06". Change both
    // together.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}
}  // namespace

void NetworkDemo::SetQuitWhenDone(bool on) {
    quitWhenDone = on;
}
bool NetworkDemo::AllSucceeded() {
    return allSucceeded;
}

void NetworkDemo::Start() {
    NetworkManager* manager = NetworkManager::Instance();
    NetworkConfig* config = NetworkManager::Config();
    if (!manager || !config) {
        if (serverText) serverText->text = "no network manager: see the log";
        Finish(false);
        return;
    }
    initialKey = config->CurrentNetworkSettings().initialSharedKey;
    std::string url = NetworkManager::BaseApiUrl();
    std::transform(url.begin(), url.end(), url.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (serverText) serverText->text = "against zelk-devserver at " + url;
    Engine::Rx::AddTo(
        manager->Activity().AsObservable().Subscribe([this](NetworkActivity* a) { ShowActivity(*a); }), this);
    if (againButton) {
        Engine::Rx::AddTo(againButton->OnClickAsObservable().Subscribe([this](Engine::Rx::Unit) {
            // A fresh start: the session goes (the saved account stays), then the chain again.
            NetworkManager::LogOut();
            RunChain();
        }),
                          this);
    }
    ShowActivity(manager->Activity());
    RunChain();
}

// Clearing `done` halts the countdown in Update, and the button stays disabled until Finish, so a
// click can't start a second chain over a running one.
void NetworkDemo::RunChain() {
    done = false;
    framesSinceDone = 0;
    if (againButton) againButton->interactable = false;
    for (size_t i = 0; i < std::size(Apis); ++i) ShowRow(i, State::Waiting);
    Play(0);
}

void NetworkDemo::Play(size_t index) {
    if (index == std::size(Apis)) {
        Finish(true);
        return;
    }
    const char* api = Apis[index];
    if (index == 1 && NetworkManager::IsEntry()) {
        ShowRow(index, State::Skipped, "account saved");
        PrintOutcome(api, "skipped", nullptr);
        Play(index + 1);
        return;
    }
    std::shared_ptr<CommandBase> command;
    if (index == 0)
        command = std::make_shared<GateOpen>();
    else if (index == 1)
        command = std::make_shared<UserEntry>();
    else
        command = std::make_shared<UserLogin>();
    ShowRow(index, State::Sending);
    // The screen may be gone by the time an answer comes.
    Engine::Ref<NetworkDemo> self(this);
    command->Play(
        [self, index, api] {
            if (NetworkDemo* demo = self.get()) {
                demo->ShowRow(index, State::Succeeded);
                demo->ShowAccount();  // saved after the activity was updated
                PrintOutcome(api, "succeeded", nullptr);
                demo->Play(index + 1);
            }
        },
        [self, index, api](const NetworkException& e) {
            if (NetworkDemo* demo = self.get()) {
                demo->ShowRow(
                    index, State::Failed,
                    ToString(e.ClientErrorType()) + (e.ErrorId() ? fmt::format(" {}", e.ErrorId()) : ""));
                PrintOutcome(api, "error", &e);
                demo->Finish(false);
            }
        });
}

void NetworkDemo::ShowRow(size_t index, State state, const std::string& detail) {
    // Indexed by State, in its declaration order. Rows without a widget are passed over below.
    static const char* const Words[] = {"waiting", "sending\u2026", "succeeded", "skipped", "error"};
    const int s = static_cast<int>(state);
    if (index < statusTexts.size() && statusTexts[index])
        statusTexts[index]->text = detail.empty() ? Words[s] : std::string(Words[s]) + ": " + detail;
    if (index < statusChips.size() && statusChips[index]) statusChips[index]->color = ChipColor(s);
}

void NetworkDemo::ShowActivity(const NetworkActivity& activity) {
    const bool session = !activity.SessionId().empty();
    const bool serverKey = activity.SharedKey() != initialKey;
    const bool keyChanged = !lastKey.empty() && activity.SharedKey() != lastKey;
    if (keyChanged) ++keyChanges;
    lastKey = activity.SharedKey();
    if (sessionText) sessionText->text = session ? "open" : "none";
    if (keyText)
        keyText->text =
            serverKey ? fmt::format("the server's (changed {}\u00d7)", keyChanges) : "the initial one";
    if (timeText) timeText->text = UtcTime(activity.TimeStamp());
    ShowAccount();

    // What this update changed, in words.
    std::vector<std::string> parts;
    if (shownSession && session != *shownSession)
        parts.push_back(session ? "session opened" : "session closed");
    if (keyChanged)
        parts.push_back(!serverKey        ? "back to the initial key"
                        : keyChanges == 1 ? "the server's key in force"
                                          : "the server's key replaced");
    if (activity.TimeStamp() != shownTime && activity.TimeStamp() > 0)
        parts.push_back("server time " + UtcTime(activity.TimeStamp()).substr(11, 8));
    if (!shownSession) parts.push_back(session ? "a session is open" : "no session yet");
    if (parts.empty()) parts.push_back("no change");
    shownSession = session;
    shownTime = activity.TimeStamp();
    std::string change;
    for (const auto& p : parts) change += (change.empty() ? "" : ", ") + p;
    changes.push_back(change);
    if (changes.size() > ChangesShown) changes.erase(changes.begin());
    if (changesText) {
        std::string shown;
        for (const auto& c : changes) shown += (shown.empty() ? "" : "\n") + c;
        changesText->text = shown;
    }
    nlohmann::ordered_json line;
    line["activity"] = {{"session", session ? "open" : "none"},
                        {"sharedKey", serverKey ? "server" : "initial"},
                        {"keyChanges", keyChanges},
                        {"serverTime", activity.TimeStamp()}};
    PrintJsonLine(line);
}

void NetworkDemo::ShowAccount() {
    if (accountText) accountText->text = NetworkManager::IsEntry() ? "saved on this device" : "none yet";
}

void NetworkDemo::Finish(bool succeeded) {
    allSucceeded = succeeded;
    done = true;
    framesSinceDone = 0;
    if (againButton) againButton->interactable = true;
}

void NetworkDemo::Update() {
    // The count advances only once the chain is done and quitting was asked for. Testing for
    // equality makes the request once, on the tenth update after Finish.
    if (done && quitWhenDone && ++framesSinceDone == QuitAfterFrames) Engine::Application::Quit();
}

void NetworkDemo::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("serverText", serverText);
    ar.Field("statusTexts", statusTexts);
    ar.Field("statusChips", statusChips);
    ar.Field("sessionText", sessionText);
    ar.Field("keyText", keyText);
    ar.Field("timeText", timeText);
    ar.Field("accountText", accountText);
    ar.Field("changesText", changesText);
    ar.Field("againButton", againButton);
}

}  // namespace Examples
