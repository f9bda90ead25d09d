// zelk-net --config F [--server URL] [--data-dir D] [--trace F|-] [--debug] CMD...
// Runs network commands through the real manager in a headless engine whose frames follow the
// wall clock. One JSON line per command on stdout (stderr when the trace goes to stdout).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/core/WallClockFrames.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/InstallLayout.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/core/SecretMask.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/network/NetworkErrorHandler.h"
#include "lib/network/NetworkLog.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/SessionCommands.h"

namespace {
using namespace Zelk::Network;
using Json = nlohmann::ordered_json;

// `call API JSON`: the JSON object's members join the body after the api block (whose members it
// may add to); the answer's data is kept whole.
struct CallApiData : CommandBase::ApiBase {
    // The members of the "api" object given on the command line, set by CallBody::RenewApi.
    Json extra = Json::object();
    void Serialize(Engine::Archive& ar) override {
        ApiBase::Serialize(ar);
        // Runs after the base has written its own members, so those win: an extra member with the
        // same name is skipped, never written over.
        if (ar.IsWriting()) {
            for (auto it = extra.begin(); it != extra.end(); ++it) {
                if (!ar.Node().contains(it.key())) ar.Node()[it.key()] = it.value();
            }
        }
    }
};
// Request body of `call`. It keeps the JSON from the command line in `members` and joins it with
// the api block when it is written.
class CallBody : public CommandBase::RequestBodyBase {
public:
    Json members = Json::object();
    std::optional<CallApiData> api;
    // Null until RenewApi has built the block for the first time.
    CommandBase::ApiBase* Api() override { return api ? &*api : nullptr; }
    // Refuses a block from outside; RenewApi is the only place that makes one.
    bool SetApi(const CommandBase::ApiBase&) override { return false; }
    // The api block goes first, then the members. {"user":{"n":1}} is sent as the api block and
    // that user; {} is sent as the api block and an empty user.
    void Serialize(Engine::Archive& ar) override {
        if (api) ar.Field("api", *api);
        // Every request body has a user block.
        if (!members.contains("user")) ar.Node()["user"] = Json::object();
        for (auto it = members.begin(); it != members.end(); ++it) {
            // "api" is left out because its members have already been merged through `extra`;
            // copying it here would replace the finished block.
            if (it.key() != "api") ar.Node()[it.key()] = it.value();
        }
    }

protected:
    // emplace starts from a new block each time, so the extras have to be put back after it. An
    // "api" member that is not an object is ignored.
    void RenewApi() override {
        api.emplace();
        if (members.contains("api") && members["api"].is_object()) api->extra = members["api"];
    }
};
// Reads data twice: as the typed base that the command machinery asks for through Data(), and as
// raw JSON for printing.
struct CallResponse : CommandBase::ResponseBodyBase {
    CommandBase::ResponseDataBase data;
    Json raw = Json::object();
    CommandBase::ResponseDataBase* Data() override { return &data; }
    void Serialize(Engine::Archive& ar) override {
        ResponseBodyBase::Serialize(ar);
        ar.Field("data", data);
        // Keeps members that the typed base does not have, such as echo's "request". When data is
        // missing or not an object, raw stays {}.
        if (ar.IsReading() && ar.Node().contains("data") && ar.Node()["data"].is_object())
            raw = ar.Node()["data"];
    }
};
class CallCommand : public CommandBase {
public:
    CallCommand(std::string api, Json members) {
        SetApiName(std::move(api));
        auto body = std::make_unique<CallBody>();
        // Must happen before SetRequest, which takes the body and leaves this pointer empty.
        body->members = std::move(members);
        SetRequest(std::move(body));
    }
    // Decoding as CallResponse is what lets the cast in ResponseData find the raw data.
    void SetResponseBody(IDecodedData& decoded) override { SetResponseBase(decoded.Get<CallResponse>()); }
};

// State of one command, shared by its callbacks and the loop in main. `done` ends the wait, and
// `outcome` becomes "succeeded", "error" or "critical".
struct Outcome {
    std::string outcome = "error";
    std::optional<NetworkException> exception;
    bool done = false;
};

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one is ignored. With HOME=/home/u
    // the result is /home/u/.local/share/zelk-net, and without HOME the path starts at the current
    // folder.
    std::filesystem::path base =
        xdg && *xdg == '/'
            ? xdg
            : std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : ".") / ".local/share";
    return (base / "zelk-net").string();
}

std::string AssetsRoot() {
    return Engine::InstallLayout::AssetsFolder("plume");
}

// Returns the answer's data for printing, masked on both paths that carry any. A command that got
// no answer, or whose answer has no data, gives {}.
Json ResponseData(CommandBase& command) {
    const auto& body = command.ResponseBase();
    if (!body) return Json::object();
    if (auto* call = dynamic_cast<CallResponse*>(body.get())) return Zelk::SecretMask::MaskJson(call->raw);
    CommandBase::ResponseDataBase* data = body->Data();
    if (!data) return Json::object();
    // Typed data is turned into text and parsed again, so that the same masking by JSON member
    // applies to it.
    return Zelk::SecretMask::MaskJson(Engine::ParseJson<Json>(Engine::JsonUtility::ToJson(*data)));
}

// Writes the same seven members in the same order for every outcome, as scripts may rely on them.
// Without an exception the error members are 0, "None", 0 and "".
Json Line(const std::string& api, const Outcome& o, const Json& data) {
    Json line = Json::object();
    line["api"] = api;
    line["outcome"] = o.outcome;
    // Gives the reference below something to bind to when there is no exception; its values are
    // never printed.
    const NetworkException none;
    const NetworkException& e = o.exception ? *o.exception : none;
    line["level"] = o.exception ? static_cast<int>(e.ErrorLevel()) : 0;
    line["type"] = o.exception ? ToString(e.ClientErrorType()) : "None";
    line["errorId"] = o.exception ? e.ErrorId() : 0;
    line["message"] = o.exception ? std::string(e.what()) : std::string();
    line["data"] = data;
    return line;
}

}  // namespace

// Checks the arguments, every command and the configuration before the engine starts, then runs
// the commands one after another. Returns 2 for usage errors, 1 when the configuration fails or a
// command does not succeed, else 0.
int main(int argc, char** argv) {
    CLI::App app{
        "Runs game-server commands through the network manager: gate/open, user/entry, user/login, "
        "call API JSON, logout, reset."};
    app.set_version_flag("--version", "zelk-net 1.0.0");
    std::string configPath, server, dataDir, tracePath;
    bool debug = false;
    std::vector<std::string> words;
    app.add_option("--config", configPath, "Network configuration file (shape of Zelk.Network.Config)")
        ->required();
    app.add_option("--server", server,
                   "Server base URL (http://host:port/), replacing the configured protocol and host");
    app.add_option("--data-dir", dataDir,
                   "Folder of the saved device identity (default: $XDG_DATA_HOME/zelk-net)");
    app.add_option("--trace", tracePath, "JSON Lines trace to this file, or - for stdout");
    app.add_flag("--debug", debug, "Debug mode: the network log goes to stderr at the end");
    app.add_option("commands", words, "gate/open, user/entry, user/login, call API JSON, logout, reset")
        ->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "zelk-net: %s\nRun with --help for more information.\n", message.c_str());
        return 2;
    };

    // The command list, checked whole before anything is sent.
    struct Step {
        std::string api;
        Json members;
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "gate/open" || w == "user/entry" || w == "user/login" || w == "logout" || w == "reset") {
            steps.push_back({w, Json()});
        } else if (w == "call") {
            // With the words call echo, i = 0 and 0 + 2 >= 2, so it is refused; one more word
            // makes the size 3 and it passes.
            if (i + 2 >= words.size()) return usage("call needs an API path and a JSON object");
            Json members = Engine::ParseJson<Json>(words[i + 2]);
            if (!members.is_object())
                return usage("call " + words[i + 1] + ": the body is not a JSON object");
            // The path goes into the request URL, where ? or # would begin another part and a
            // blank or line end would break the request line.
            if (words[i + 1].empty() || words[i + 1].find_first_of("?#\r\n ") != std::string::npos)
                return usage("call: '" + words[i + 1] + "' is not an API path");
            steps.push_back({words[i + 1], members});
            // Steps over the path and the JSON; the loop's own ++i then reaches the next command.
            i += 2;
        } else {
            return usage("unknown command '" + w + "'");
        }
    }

    std::string text, why;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(configPath, text, ec)) {
        std::fprintf(stderr, "zelk-net: cannot read %s: %s\n", configPath.c_str(), ec.message().c_str());
        return 1;
    }
    std::unique_ptr<NetworkConfig> config = NetworkConfig::FromJson(text, &why);
    if (!config) {
        std::fprintf(stderr, "zelk-net: %s: %s\n", configPath.c_str(), why.c_str());
        return 1;
    }
    // Comes before the settings are checked, so the check sees the server that will be used. A bad
    // URL is a usage error, unlike a bad file.
    if (!server.empty() && !config->OverrideServer(server, &why)) return usage("--server: " + why);
    try {
        // Called only for its exception: a faulty configuration ends the run here, before a trace
        // file is opened or the engine starts.
        config->CurrentNetworkSettings();
    } catch (const NetworkConfigError& e) {
        std::fprintf(stderr, "zelk-net: %s: %s\n", configPath.c_str(), e.what());
        return 1;
    }
    if (!tracePath.empty() && !Engine::Trace::Open(tracePath)) {
        std::fprintf(stderr, "zelk-net: --trace: cannot write '%s'\n", tracePath.c_str());
        return 2;
    }
    // When the trace owns stdout the result lines move to stderr, so neither stream mixes two
    // kinds of JSON lines.
    FILE* out = Engine::Trace::ToStdout() ? stderr : stdout;

    Engine::Log::SetInfoToStderr(false);
    // Set before the engine and the manager start, so whatever they look up there comes from the
    // chosen folder.
    Engine::Application::SetPersistentDataPath(dataDir.empty() ? DefaultDataDir() : dataDir);
    if (debug) Zelk::BasicConfig::SetDebugModeOverride(true);
    Engine::RuntimeConfig runtime;
    runtime.assetsRoot = AssetsRoot();
    Engine::Runtime::Initialize(runtime);
    // The key is looked up at each call and not captured now, and the lookup allows for there
    // being no BasicConfig instance.
    Zelk::SaveKey::SetProvider([] {
        auto* basic = Zelk::BasicConfig::Instance();
        return basic ? basic->EncryptHashKey() : std::string();
    });
    // The manager owns the configuration from here on and `config` is empty; SetConfig(nullptr) at
    // the end releases it.
    NetworkManager::SetConfig(std::move(config));
    NetworkManager::OnInitializeLoad();

    // Critical failures abandon the queue and log out; the rest go to the command's own callback.
    std::shared_ptr<Outcome> current;
    // Registered once for all steps. It captures `current` by reference, so it writes to the step
    // that is running; the null test covers a failure before the first request. interrupt()
    // abandons the command, which completes its stream and so ends the wait below.
    NetworkErrorHandler::CriticalHandler.Add([&current](CommandBase&, const NetworkException& e,
                                                        ContinuationDelegate,
                                                        ContinuationDelegate interrupt) {
        if (current) current->exception = e;
        interrupt();
    });

    // A failed step does not stop the loop: the later ones still run and print their lines, and
    // the exit code becomes 1.
    bool allSucceeded = true;
    for (const Step& step : steps) {
        Outcome o;
        if (step.api == "logout" || step.api == "reset") {
            // Counted before the call, as the number reported is that of the commands still queued
            // when the logout begins.
            const size_t dropped = NetworkManager::Queue().size();
            step.api == "logout" ? NetworkManager::LogOut() : NetworkManager::Reset();
            o.outcome = "succeeded";
            Json data = Json::object();
            if (step.api == "logout") data["dropped"] = dropped;
            std::fprintf(out, "%s\n", Line(step.api, o, data).dump().c_str());
            continue;
        }
        std::shared_ptr<CommandBase> command;
        if (step.api == "gate/open")
            command = std::make_shared<GateOpen>();
        else if (step.api == "user/entry")
            command = std::make_shared<UserEntry>();
        else if (step.api == "user/login")
            command = std::make_shared<UserLogin>();
        else
            command = std::make_shared<CallCommand>(step.api, step.members);
        current = std::make_shared<Outcome>();
        // The callbacks hold this pointer by value, so they keep writing to their own step's state
        // after `current` has moved on. The critical handler reaches the same object through
        // `current`.
        auto state = current;
        // Success emits the command, an error fails the stream, abandonment completes it empty.
        auto subscription = command->OnRequestAsObservable<CommandBase>().Subscribe(
            [state](const std::shared_ptr<CommandBase>&) {
                state->outcome = "succeeded";
                state->done = true;
            },
            [state](std::exception_ptr error) {
                // Rethrowing is the way to get the type back out of an exception_ptr. Anything but
                // a NetworkException leaves `exception` unset, so the line says "error" with type
                // "None".
                try {
                    std::rethrow_exception(error);
                } catch (const NetworkException& e) {
                    state->exception = e;
                } catch (...) {
                }
                state->outcome = "error";
                state->done = true;
            },
            [state] {
                // Completion also follows a success, so `done` tells them apart: if it is still
                // false, nothing was emitted and the command was abandoned.
                if (!state->done) state->outcome = "critical";
                state->done = true;
            });
        // Runs frames until this command has ended, so a later one, such as user/login after
        // user/entry, starts with its results in place.
        Engine::WallClockFrames().RunUntil([&] { return state->done; });
        if (state->outcome != "succeeded") allSucceeded = false;
        std::fprintf(out, "%s\n", Line(command->ApiName(), *state, ResponseData(*command)).dump().c_str());
        // Lets a reader on a pipe see each result as its command ends and not only at exit.
        std::fflush(out);
    }
    if (debug) std::fputs(NetworkLog::Output().c_str(), stderr);
    Engine::Runtime::Shutdown();
    NetworkManager::SetConfig(nullptr);
    // Closed last, so events traced during the shutdown can still be written.
    Engine::Trace::Close();
    return allSucceeded ? 0 : 1;
}
