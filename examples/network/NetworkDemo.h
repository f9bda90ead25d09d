#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Zelk::Network {
class NetworkActivity;
class NetworkException;
}  // namespace Zelk::Network

namespace Examples {

// The network screen: sends gate/open, user/entry (only while the device has no account yet) and
// user/login through Zelk's NetworkManager, one after the other, and shows each command's state and
// the session activity as it changes. Keys, session ids and passwords are never shown or printed:
// the screen says whether a session is open and whose key is in force. Each outcome and each
// change of the activity is also a JSON line on standard output:
//   {"api":"gate/open","outcome":"succeeded|skipped|error","type":"None","level":0,"errorId":0,"account":B}
//   {"activity":{"session":"none|open","sharedKey":"initial|server","keyChanges":N,"serverTime":T}}
class NetworkDemo : public Engine::Behaviour {
    ENGINE_TYPE(NetworkDemo, Engine::Behaviour, "Examples.NetworkDemo")

public:
    static constexpr const char* Apis[] = {"gate/open", "user/entry", "user/login"};

    Engine::Ref<Engine::UI::Text> serverText;
    std::vector<Engine::Ref<Engine::UI::Text>> statusTexts;  // one per command, in order
    std::vector<Engine::Ref<Engine::UI::Image>> statusChips;
    Engine::Ref<Engine::UI::Text> sessionText;
    Engine::Ref<Engine::UI::Text> keyText;
    Engine::Ref<Engine::UI::Text> timeText;
    Engine::Ref<Engine::UI::Text> accountText;
    Engine::Ref<Engine::UI::Text> changesText;
    Engine::Ref<Engine::UI::Button> againButton;

    // Headless runs without a frame limit: quit a few frames after the last command.
    static void SetQuitWhenDone(bool on);
    // Whether the last chain ended with every command succeeded or skipped.
    static bool AllSucceeded();

    void Start() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    enum class State { Waiting, Sending, Succeeded, Skipped, Failed };
    void RunChain();
    void Play(size_t index);
    void ShowRow(size_t index, State state, const std::string& detail = {});
    void ShowActivity(const Zelk::Network::NetworkActivity& activity);
    void ShowAccount();
    void Finish(bool succeeded);

    std::string initialKey;
    std::string lastKey;
    int keyChanges = 0;
    std::vector<std::string> changes;
    std::optional<bool> shownSession;
    int64_t shownTime = 0;
    bool done = false;
    int framesSinceDone = 0;
};

}  // namespace Examples
