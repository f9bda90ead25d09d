/*
 * Works off a queue of commands, one HTTP POST at a time, with the queue, flags and configuration
 * in a State that exists without a manager instance. Request fills the queue unless the
 * configuration is offline; Tick, run on every update, starts the head command through Execute and
 * Connect, and OnExchangeDone sorts the answer into Succeeded or Error. isConnection holds back
 * the next command until Release, LogOut or Reset clears it. The generation number, raised by
 * Execute, LogOut and Reset among others, marks callbacks of an earlier execution as stale.
 * OnInitialize must have built the activity, encoder and decoder before Execute runs.
 */
#include "lib/network/NetworkManager.h"

#include <chrono>
#include <ctime>
#include <optional>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/FrameStreams.h"
#include "lib/foundation/config/PluginManager.h"
#include "lib/network/NetworkErrorHandler.h"
#include "lib/network/NetworkLog.h"

namespace Zelk::Network {

ENGINE_REGISTER_TYPE(NetworkManager)
ENGINE_STARTUP(AfterSceneLoad, NetworkManager::OnInitializeLoad)

namespace {
// Kept apart from the component so that static calls such as Request and IsLoading work before the
// manager exists. While isConnection is true, the head of commandList is the command being
// executed.
struct State {
    std::vector<std::shared_ptr<CommandBase>> commandList;
    Engine::Event<> initializedEvent;
    Engine::Event<int64_t> timeEvent;
    std::unique_ptr<NetworkConfig> ownConfig;
    Engine::Ref<NetworkConfig> assetConfig;
    bool configFailed = false;
    std::optional<std::string> clientVersion;
    std::string baseApiUrl;
    bool isConnection = false;
    bool isLoading = false;
    // Bumped whenever an execution starts or is dropped: callbacks of older ones are stale.
    uint64_t generation = 0;
    NetworkSaveData emptySaveData;
};
State& S() {
    // Never destroyed: it may own engine objects, which must not outlive the engine's tables at exit.
    static State* s = new State;
    return *s;
}

void ResetState() {
    State& s = S();
    s.commandList.clear();
    s.initializedEvent.Clear();
    s.timeEvent.Clear();
    s.timeEvent.Add([](int64_t) {});
    s.assetConfig.reset();
    s.configFailed = false;
    s.clientVersion.reset();
    s.baseApiUrl.clear();
    s.isConnection = false;
    s.isLoading = false;
    // Raised, not set back to 0: a callback that remembers number 5 from before the reset must not
    // match a later execution that reaches 5 again.
    ++s.generation;
}

// The constant exists for its initialiser, which prepares the state during static initialisation
// and registers the same work for later resets. S() builds its State on first use, so it can be
// called this early.
const bool resetterRegistered = [] {
    ResetState();
    Engine::Runtime::RegisterResetter([] { ResetState(); });
    return true;
}();

// Session ids go into a header: anything but printable ASCII could split it.
bool IsPrintableSessionId(const std::string& sid) {
    for (unsigned char c : sid) {
        // Space (0x20) and ~ (0x7e) are the outermost characters accepted; CR (0x0d), LF (0x0a),
        // DEL (0x7f) and the bytes of non-ASCII text are refused. An empty id passes, so Succeeded
        // tests for that separately.
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

template <typename F>
void RunCallback(const std::shared_ptr<CommandBase>& command, const char* which, F&& f) {
    Engine::RunGuarded(std::forward<F>(f), [&] {
        return "NetworkManager: the " + std::string(which) + " callback of " + command->ApiName();
    });
}
}  // namespace

// A configuration given to SetConfig wins over the asset, even when the asset is already loaded.
// The caller gets a borrowed pointer and must be ready for null.
NetworkConfig* NetworkManager::Config() {
    State& s = S();
    if (s.ownConfig) return s.ownConfig.get();
    if (NetworkConfig* c = s.assetConfig.get()) return c;
    if (s.configFailed) return nullptr;
    Engine::Object* loaded = Engine::Resources::Exists(NetworkConfig::ConfigName)
                                 ? Engine::Resources::Load(NetworkConfig::ConfigName)
                                 : nullptr;
    auto* config = dynamic_cast<NetworkConfig*>(loaded);
    if (!config) {
        Engine::Log::Errorf("NetworkManager: resource '{}' {}", NetworkConfig::ConfigName,
                            loaded ? "is not a Zelk.Network.NetworkConfig" : "is missing or unreadable");
        // Remembers the failure so that later calls return null without another load or another
        // error line. SetConfig and ResetState allow a new attempt.
        s.configFailed = true;
        return nullptr;
    }
    s.assetConfig = Engine::Ref<NetworkConfig>(config);
    return config;
}

// Replacing the configuration destroys the one set before, so pointers that Config returned to it
// must not be kept across this call.
void NetworkManager::SetConfig(std::unique_ptr<NetworkConfig> config) {
    S().ownConfig = std::move(config);
    S().configFailed = false;
}

NetworkSaveData& NetworkManager::SaveData() {
    if (NetworkManager* m = Instance()) return m->saveData;
    return S().emptySaveData;
}

const std::string& NetworkManager::ClientVersion() {
    State& s = S();
    if (!s.clientVersion) s.clientVersion = PluginManager::GetBundleVersion();
    return *s.clientVersion;
}

std::string NetworkManager::ActionTime() {
    using namespace std::chrono;
    // One reading of the clock: two would let the date and the time straddle midnight.
    const system_clock::time_point now = system_clock::now();
    const time_t seconds = system_clock::to_time_t(now);
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%dt%H%M%S", &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed on its own, so hours and minutes are taken from the absolute value. An
    // offset of -12600 seconds gives 12600 / 3600 = 3 and 1800 / 60 = 30, printed as "-03:30";
    // with 42 ms the whole tail is "-03:30042".
    const long absolute = offset < 0 ? -offset : offset;
    char tail[32];
    std::snprintf(tail, sizeof tail, "%c%02ld:%02ld%03lld", offset < 0 ? '-' : '+', absolute / 3600,
                  (absolute % 3600) / 60, ms < 0 ? ms + 1000 : ms);
    return std::string(date) + tail;
}

int NetworkManager::PlatformValue() {
    return NetworkConfig::Platform();
}
const std::string& NetworkManager::BaseApiUrl() {
    return S().baseApiUrl;
}
void NetworkManager::SetBaseApiUrl(std::string url) {
    S().baseApiUrl = std::move(url);
}
bool NetworkManager::IsConnection() {
    return S().isConnection;
}
bool NetworkManager::IsLoading() {
    return S().isLoading;
}
Engine::Event<>& NetworkManager::InitializedEvent() {
    return S().initializedEvent;
}
Engine::Event<int64_t>& NetworkManager::TimeEvent() {
    return S().timeEvent;
}
const std::vector<std::shared_ptr<CommandBase>>& NetworkManager::Queue() {
    return S().commandList;
}

void NetworkManager::OnInitializeLoad() {
    if (Instance()) return;
    NetworkManager* m = CreateInstance();
    m->OnInitialize();
    m->OnStart();
}

// A configuration error ends here as a log line and an empty key, so that start-up, LogOut and
// RefreshActivity can carry on without handling it.
std::string NetworkManager::InitialKeyOrEmpty() {
    NetworkConfig* config = Config();
    if (!config) return {};
    try {
        return config->InitialSharedKey();
    } catch (const NetworkConfigError& e) {
        Engine::Log::Error(e.what());
        return {};
    }
}

// Runs at start-up and again from Reset, so it must replace whatever an earlier run left. An
// encoder or decoder installed through the setters is lost here and has to be set again
// afterwards.
void NetworkManager::OnInitialize() {
    saveData = NetworkSaveData::Load();
    bool uuidCreated = false;
    // A device identifier is made only when the saved record has none, and is saved at once so
    // that the next start finds the same one. Reset gets a new one by deleting the record first.
    if (saveData.UUID().empty()) {
        saveData.SetUUID(NetworkSaveData::NewUUID());
        saveData.Save();
        uuidCreated = true;
    }
    if (NetworkConfig* config = Config()) config->Initialize();
    const std::string key = InitialKeyOrEmpty();
    // The encoder listens to the activity: it goes first.
    requestEncoder.reset();
    responseDecoder.reset();
    activity = std::make_unique<NetworkActivity>(key);
    requestEncoder = std::make_shared<RequestEncoderWithNetworkActivity<CommandBase::RequestBodyBase>>(
        *activity, [](const std::string& k) { return BuildEncoder(k); });
    responseDecoder = BuildDecoder(*activity);
    // Cleared before the lookup, so that a missing or failing configuration leaves the URL empty
    // and not at its former value.
    S().baseApiUrl.clear();
    if (NetworkConfig* config = Config()) {
        try {
            S().baseApiUrl = config->InitialApiUrl();
        } catch (const NetworkConfigError&) {
            // Reported with the key above.
        }
    }
    Engine::Trace::Emit("networkInitialized", {{"uuidCreated", uuidCreated}});
}

void NetworkManager::OnStart() {
    // A second subscription would run Tick twice per update. Reset calls OnInitialize alone and
    // keeps the subscription made here.
    if (started) return;
    started = true;
    Engine::Rx::AddTo(Engine::Rx::EveryUpdate().Subscribe([this](int64_t) { Tick(); }), this);
}

void NetworkManager::OnDestroy() {
    // The exchange's callback holds a plain pointer to this manager, so the exchange is let go
    // before the manager is.
    exchange.reset();
    requestEncoder.reset();
    SingletonComponent<NetworkManager>::OnDestroy();
}

void NetworkManager::Tick() {
    State& s = S();
    if (!s.isConnection && !s.commandList.empty()) Execute();
    if (!s.initializedEvent.Empty()) {
        // The handlers are copied and the event emptied before the call. A handler added while
        // these run therefore stays registered for the next update; clearing afterwards would lose
        // it.
        Engine::Event<> handlers = s.initializedEvent;
        s.initializedEvent.Clear();
        handlers.Invoke();
    }
}

RequestEncoderPtr<CommandBase::RequestBodyBase> NetworkManager::BuildEncoder(const std::string& sharedKey) {
    return MakeStandardEncoder<CommandBase::RequestBodyBase>(sharedKey);
}

// The order of the steps mirrors how the body was packed: the hash is checked on the bytes as
// received, then they are inflated, and the inflated bytes are decrypted. The key comes in as an
// argument of the call, so the function is not tied to the key in use when it was built.
ResponseDecoderPtr NetworkManager::BuildDecoder(NetworkActivity& activity) {
    return std::make_shared<ResponseDecoderWithActivity>(
        activity, std::make_shared<JsonDecoder>(), [](const std::string& key, HttpDataPtr data) {
            HttpDataPtr checked = ResponseDecorder::CheckHashSHA256(std::move(data), key);
            HttpDataPtr inflated = HttpData::Select(checked, &ResponseDecorder::DecompressedByGZip);
            return HttpData::Select(inflated,
                                    [key](const Bytes& b) { return ResponseDecorder::Decrypt(b, key); });
        });
}

// A null command is ignored. In offline mode the success callback runs inside this call, before it
// returns, whereas a queued command starts from a later Tick. Without any configuration the
// command is queued.
void NetworkManager::Request(std::shared_ptr<CommandBase> command) {
    if (!command) return;
    NetworkConfig* config = Config();
    if (config && !config->IsConnectServer()) {
        RunCallback(command, "success", [&] {
            if (command->SucceededEvent()) command->SucceededEvent()();
        });
        S().timeEvent.Invoke(0);
        return;
    }
    S().commandList.push_back(std::move(command));
}

NetworkActivity& NetworkManager::RefreshActivity() {
    if (!Instance()) OnInitializeLoad();
    NetworkManager* m = Instance();
    m->activity->Initialize(m->InitialKeyOrEmpty());
    return *m->activity;
}

void NetworkManager::Execute() {
    State& s = S();
    currentCommand = s.commandList.front();
    // The log is started before the request is built, because a client-side NetworkException
    // writes its line to the current log; one raised during the build then lands under this
    // command.
    NetworkLog::Start(*currentCommand);
    NetworkLog::Format("UUID: {0}", saveData.UUID());
    s.isConnection = true;
    s.isLoading = true;
    retryCount = 0;
    ++s.generation;
    request = std::make_unique<NetworkRequest>(currentCommand, requestEncoder.get(), s.baseApiUrl);
    if (request->Exception) {
        Error(*request->Exception);
    } else {
        Connect();
    }
}

// Sends the request that Execute prepared. A retry comes back here with the same request object,
// so URL, body and headers are not built again.
void NetworkManager::Connect() {
    State& s = S();
    NetworkConfig* config = Config();
    const float timeout = config ? config->TimeoutSeconds() : 0;
    Engine::Web::WebRequestOptions options;
    options.timeoutSeconds = timeout;
    options.connectTimeoutSeconds = timeout;
    options.maxBodyBytes = MaxResponseBodyBytes;
    // Retries are the manager's to count: the transport must never resend on its own.
    options.neverResend = true;
    Engine::Trace::Emit("netRequest", {{"api", currentCommand->ApiName()},
                                       {"attempt", retryCount + 1},
                                       {"bytes", request->Body.size()},
                                       {"session", request->Headers.Has("sid")}});
    exchange = Engine::Web::WebRequest::Post(request->Url, request->Body, request->Headers, options);
    const uint64_t generation = s.generation;
    exchange->OnDone([this, generation](Engine::Web::WebRequest& www) {
        // An exchange dropped by LogOut or Reset carries an older number, so a late answer cannot
        // touch the command that is current by then.
        if (generation != S().generation) return;
        OnExchangeDone(www);
    });
}

// The exchange is moved out of the member first: a retry stores a new one there through Connect,
// and a callback may call LogOut, which resets it. The local owner keeps www alive through both.
void NetworkManager::OnExchangeDone(Engine::Web::WebRequest& www) {
    // Released after the handlers ran.
    std::unique_ptr<Engine::Web::WebRequest> held = std::move(exchange);
    // A second owner is needed because Release and LogOut clear currentCommand while the command
    // is still used below.
    std::shared_ptr<CommandBase> command = currentCommand;
    const int attempt = retryCount + 1;
    if (www.IsTimedOut()) {
        Engine::Trace::Emit("netResponse", {{"api", command->ApiName()},
                                            {"attempt", attempt},
                                            {"status", www.Status()},
                                            {"result", nullptr}});
        Error(NetworkException(ClientErrorType::Timeout));
    } else {
        std::optional<NetworkResponse> response;
        try {
            ResponseContext context;
            context.decoder = responseDecoder.get();
            context.initialSharedKey = InitialKeyOrEmpty();
            context.refreshActivity = [] { RefreshActivity(); };
            response.emplace(www, *command, context);
        } catch (const std::exception& e) {
            Engine::Log::Errorf("NetworkManager: reading the answer to {} failed: {}", command->ApiName(),
                                e.what());
        } catch (...) {
            // A decoder of the application's may throw anything: it never reaches the caller.
            Engine::Log::Errorf("NetworkManager: reading the answer to {} failed", command->ApiName());
        }
        Engine::Trace::Emit("netResponse",
                            {{"api", command->ApiName()},
                             {"attempt", attempt},
                             {"status", www.Status()},
                             {"result", response && response->Result ? nlohmann::json(*response->Result)
                                                                     : nlohmann::json(nullptr)}});
        if (!response) {
            // A failed exchange, not a finished one: no "Finished" line.
            Error(NetworkException(ClientErrorType::Unknown));
            return;
        } else if (!response->Exception) {
            Succeeded();
        } else if (response->Exception->ClientErrorType() == ClientErrorType::DisagreementResourceVersion &&
                   command->ResourceVersionEvent()) {
            // The command stays current and queued: nothing else is sent until the caller logs out.
            const NetworkException e = *response->Exception;
            // isConnection stays true on this path, which is what keeps Tick from starting another
            // command. A command without this callback takes the ordinary Error path instead.
            RunCallback(command, "resource-version", [&] { command->ResourceVersionEvent()(e); });
        } else {
            Error(*response->Exception);
        }
    }
    NetworkLog::Format("Finished: {0}", "NetworkRequest");
}

// Takes out one entry, matched by pointer, so a command queued twice keeps its second turn.
// Clearing isConnection lets the next Tick start the new head; isLoading is left to the callers.
void NetworkManager::Release(const std::shared_ptr<CommandBase>& command) {
    State& s = S();
    for (auto it = s.commandList.begin(); it != s.commandList.end(); ++it) {
        if (*it == command) {
            s.commandList.erase(it);
            break;
        }
    }
    currentCommand.reset();
    request.reset();
    s.isConnection = false;
}

void NetworkManager::Succeeded() {
    State& s = S();
    std::shared_ptr<CommandBase> command = currentCommand;
    CommandBase::ResponseBodyBase* body = command->ResponseBase().get();
    const CommandBase::ResponseDataBase* data = body ? body->Data() : nullptr;
    static const CommandBase::ResponseDataBase none;
    if (!data) data = &none;
    const int64_t timestamp = body ? body->timestamp : 0;

    std::string sessionId = data->sessionid;
    if (!sessionId.empty() && !IsPrintableSessionId(sessionId)) {
        Engine::Log::Errorf(
            "NetworkManager: the answer to {} holds a session id with characters that are not "
            "printable; it was refused and the session stays",
            command->ApiName());
        NetworkLog::Error("Refused a session id that is not printable");
        sessionId.clear();
    }
    // Both comparisons have to come before Update, which brings in the new values they are
    // compared with.
    const bool keyChanged = !data->shared_key.empty() && data->shared_key != activity->SharedKey();
    const bool sessionChanged = !sessionId.empty() && sessionId != activity->SessionId();
    activity->Update(data->shared_key, sessionId, timestamp);

    bool accountSaved = false;
    // User id and password are stored only as a pair; an answer with just one of them leaves the
    // saved account as it was.
    if (!data->uid.empty() && !data->pwd.empty()) {
        saveData.SetUserId(data->uid);
        saveData.SetPassword(data->pwd);
        accountSaved = saveData.Save();
    }
    s.timeEvent.Invoke(timestamp);
    Engine::Trace::Emit("netSucceeded", {{"api", command->ApiName()},
                                         {"keyChanged", keyChanged},
                                         {"sessionChanged", sessionChanged},
                                         {"accountSaved", accountSaved}});
    // The command is released before its callback runs, so the callback sees IsConnection as false
    // and may queue further commands. The session was updated earlier, so those start with the new
    // key and session id.
    Release(command);
    RunCallback(command, "success", [&] {
        if (command->SucceededEvent()) command->SucceededEvent()();
    });
    // Tested after the callback: if that queued a follow-up command, loading stays true without a
    // gap between the two.
    if (s.commandList.empty()) s.isLoading = false;
}

void NetworkManager::Error(const NetworkException& exception) {
    State& s = S();
    std::shared_ptr<CommandBase> command = currentCommand;
    NetworkConfig* config = Config();
    // retryCount counts the repeats already made. With a RetryCount of 2, failures at 0 and 1 send
    // attempts 2 and 3, and a third failure at 2 goes on to the handlers. Levels other than
    // Warning are not repeated.
    if (exception.ErrorLevel() == ErrorLevel::Warning && config && retryCount < config->RetryCount()) {
        ++retryCount;
        Engine::Trace::Emit("netRetry", {{"api", command->ApiName()},
                                         {"attempt", retryCount + 1},
                                         {"type", ToString(exception.ClientErrorType())}});
        Connect();
        return;
    }
    s.isLoading = false;
    Engine::Trace::Emit("netError", {{"api", command->ApiName()},
                                     {"level", static_cast<int>(exception.ErrorLevel())},
                                     {"type", ToString(exception.ClientErrorType())},
                                     {"errorId", exception.ErrorId()}});

    // Each continuation pair runs once, and never after the command was dropped.
    const uint64_t generation = s.generation;
    // Shared by the copies of admit in both continuations, so calling either one uses up the pair.
    auto used = std::make_shared<bool>(false);
    auto admit = [generation, used, api = command->ApiName()](const char* which) {
        if (*used) {
            Engine::Log::Warningf("NetworkManager: the {} continuation of {} was called again; ignored",
                                  which, api);
            return false;
        }
        *used = true;
        if (generation != S().generation) {
            Engine::Log::Warningf(
                "NetworkManager: the {} continuation of {} came after the command was dropped; ignored",
                which, api);
            return false;
        }
        return true;
    };
    // Holds its own copies of the command and the exception, since a handler may call it long
    // after Error has returned. Until then the command stays at the head of the queue and no other
    // is sent.
    ContinuationDelegate nextStep = [admit, command, exception] {
        if (!admit("next step")) return;
        if (NetworkManager* m = Instance()) m->Release(command);
        RunCallback(command, "error", [&] {
            if (command->ErrorEvent()) command->ErrorEvent()(exception);
        });
    };
    ContinuationDelegate interrupt = [admit] {
        if (!admit("interrupt")) return;
        // Works on a copy because a critical callback may call Request or LogOut and change the
        // queue during the loop. A command queued by such a callback is dropped by the LogOut
        // below without a critical callback of its own.
        const std::vector<std::shared_ptr<CommandBase>> queued = S().commandList;
        for (const auto& c : queued) {
            Engine::Trace::Emit("netCritical", {{"api", c->ApiName()}});
            RunCallback(c, "critical", [&] {
                if (c->CriticalEvent()) c->CriticalEvent()();
            });
        }
        LogOut();
    };
    NetworkErrorHandler::Analyze(*command, exception, std::move(nextStep), std::move(interrupt));
}

void NetworkManager::LogOut() {
    NetworkManager* m = Instance();
    if (!m) return;
    State& s = S();
    const size_t dropped = s.commandList.size();
    s.commandList.clear();
    // Raised before the exchange is let go, so that a callback still arriving from it, or a
    // continuation kept by a handler, is recognised as stale.
    ++s.generation;
    m->exchange.reset();
    m->request.reset();
    m->currentCommand.reset();
    s.isConnection = false;
    s.isLoading = false;
    m->activity->Initialize(m->InitialKeyOrEmpty());
    s.baseApiUrl.clear();
    if (NetworkConfig* config = Config()) {
        try {
            s.baseApiUrl = config->InitialApiUrl();
        } catch (const NetworkConfigError&) {
        }
    }
    Engine::Trace::Emit("netLogOut", {{"dropped", dropped}});
}

// Unlike LogOut, this keeps the queue. With isConnection cleared, the next Tick executes the head
// command from the start, with a fresh request and retryCount back at 0.
void NetworkManager::Reset() {
    NetworkManager* m = Instance();
    if (!m) {
        // With no manager there is only the saved record to remove; it has to go before start-up,
        // which would otherwise load the old identity again.
        NetworkSaveData().Delete();
        OnInitializeLoad();
        return;
    }
    State& s = S();
    ++s.generation;
    m->exchange.reset();
    m->request.reset();
    m->currentCommand.reset();
    // The dropped exchange's command stays queued and is sent again, under the new identity, by the
    // next execution, which is when the queue is being worked off again.
    s.isConnection = false;
    s.isLoading = false;
    m->saveData.Delete();
    m->OnInitialize();
}

}  // namespace Zelk::Network
