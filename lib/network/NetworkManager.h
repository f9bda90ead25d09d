#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/web/WebRequest.h"
#include "lib/foundation/core/SingletonComponent.h"
#include "lib/network/CommandBase.h"
#include "lib/network/NetworkActivity.h"
#include "lib/network/NetworkConfig.h"
#include "lib/network/NetworkRequest.h"
#include "lib/network/NetworkSaveData.h"
#include "lib/network/RequestEncoder.h"
#include "lib/network/ResponseDecoder.h"

namespace Zelk::Network {

// Sends the application's commands one at a time over HTTP POST and hands each outcome to the
// command's callbacks: retries warnings with the same bytes, keeps the session (shared key and
// session id) and the saved device identity, and passes other failures to NetworkErrorHandler.
// A persistent single instance, made at start-up (OnInitializeLoad) after the first scene; it
// idles until a command is queued. Failures never reach a caller as exceptions. Main thread only.
class NetworkManager : public SingletonComponent<NetworkManager> {
    ENGINE_TYPE(NetworkManager, SingletonComponent<NetworkManager>, "Zelk.Network.NetworkManager")

public:
    using InitializeDelegate = std::function<void()>;
    using TimeDelegate = std::function<void(int64_t serverTime)>;
    using Encoder = IRequestEncoder<CommandBase::RequestBodyBase>;

    // Largest raw answer body read (the inflated payload has its own cap).
    static constexpr size_t MaxResponseBodyBytes = 16u << 20;

    // The configuration: one set with SetConfig, else the asset "Zelk.Network.Config" (loaded on
    // first use and cached; null, logged once, when missing or malformed).
    static NetworkConfig* Config();
    // Tools and tests: a configuration of their own (null: back to the asset).
    static void SetConfig(std::unique_ptr<NetworkConfig> config);
    // The manager's saved identity (an empty record while there is no manager).
    static NetworkSaveData& SaveData();
    static const std::string& ClientVersion();
    // Local time "yyyyMMdd" "t" "HHmmss" offset (+09:00) milliseconds, from one reading of the clock.
    static std::string ActionTime();
    static int PlatformValue();
    static const std::string& BaseApiUrl();
    static void SetBaseApiUrl(std::string url);
    static bool IsEntry() { return SaveData().IsEntry(); }
    // From the start of an execution until its command is released.
    static bool IsConnection();
    // While the queue is being worked off.
    static bool IsLoading();
    // One-shot: every handler runs once on the next frame and is removed.
    static Engine::Event<>& InitializedEvent();
    // The server time of the latest response (0 offline); starts with a do-nothing handler.
    static Engine::Event<int64_t>& TimeEvent();

    // Start-up hook: creates the instance, OnInitialize, OnStart. Does nothing when it exists.
    static void OnInitializeLoad();
    static RequestEncoderPtr<CommandBase::RequestBodyBase> BuildEncoder(const std::string& sharedKey);
    static ResponseDecoderPtr BuildDecoder(NetworkActivity& activity);
    // Queues a command (offline: its success callback and TimeEvent(0) run at once, nothing is sent).
    static void Request(std::shared_ptr<CommandBase> command);
    // Makes sure the manager exists, drops the session; returns the activity.
    static NetworkActivity& RefreshActivity();
    // Drops every queued command without callbacks, aborts the exchange in flight (a late answer
    // acts on nothing), drops the session and resets BaseApiUrl.
    static void LogOut();
    // Deletes the saved identity and initializes again (a new device identifier). An exchange in
    // flight is aborted; its command is sent again with the new identity.
    static void Reset();

    NetworkActivity& Activity() { return *activity; }
    const std::shared_ptr<Encoder>& NetworkRequestEncoder() const { return requestEncoder; }
    void SetNetworkRequestEncoder(std::shared_ptr<Encoder> encoder) { requestEncoder = std::move(encoder); }
    const ResponseDecoderPtr& NetworkResponseDecoder() const { return responseDecoder; }
    void SetNetworkResponseDecoder(ResponseDecoderPtr decoder) { responseDecoder = std::move(decoder); }

    void OnInitialize();
    void OnStart();
    void OnDestroy() override;

    // Commands queued, head (the one executing) first.
    static const std::vector<std::shared_ptr<CommandBase>>& Queue();

private:
    void Tick();
    void Execute();
    void Connect();
    void OnExchangeDone(Engine::Web::WebRequest& www);
    void Succeeded();
    void Error(const NetworkException& exception);
    void Release(const std::shared_ptr<CommandBase>& command);
    std::string InitialKeyOrEmpty();

    std::shared_ptr<CommandBase> currentCommand;
    std::unique_ptr<NetworkRequest> request;
    NetworkSaveData saveData;
    std::unique_ptr<NetworkActivity> activity;
    std::shared_ptr<Encoder> requestEncoder;
    ResponseDecoderPtr responseDecoder;
    int retryCount = 0;
    std::unique_ptr<Engine::Web::WebRequest> exchange;
    bool started = false;
};

}  // namespace Zelk::Network
