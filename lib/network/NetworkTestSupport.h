/*
 * Runs a network test inside process-wide state of its own and puts that state back afterwards.
 * SetUp starts a server and passes its address through MakeConfig to UseConfig. A test then calls
 * Play, or Run, which also steps frames through StepUntil until a callback has counted into the
 * Outcome. Events and Readable search what was captured meanwhile. Settings, save key, debug
 * override, trace and configuration are shared by the whole process, so two fixtures must not be
 * live at once.
 */
#pragma once
// Test-only: a headless engine, a private settings file and save key, the development game server
// on loopback and a network manager configured for it; captured trace events and log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/web/WebRequest.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/network/NetworkErrorHandler.h"
#include "lib/network/NetworkLog.h"
#include "lib/network/NetworkManager.h"
#include "tests/support/EngineHarness.h"
#include "tools/zelk-devserver/DevServer.h"

namespace Zelk::Network::Testing {

// SetUp gives this key to the server and, by default, to the client. Its first 32 characters key
// the AES step and the whole string keys the signature, so a test that passes another key to
// MakeConfig makes the two sides disagree.
inline const std::string InitialKey = "Dev0InitialSharedKey0For0Tests0Only0abcdefghijklmnopqrstuvwxyz12";

// A configuration for a server at `host` ("127.0.0.1:PORT").
inline std::unique_ptr<NetworkConfig> MakeConfig(const std::string& host, float timeoutSeconds = 5,
                                                 int retryCount = 2, bool connect = true,
                                                 const std::string& key = InitialKey) {
    // The braces after settingList make an array holding one object; with one level fewer it would
    // become a plain object. Enumerations go in as integers: 0 is VM and Http.
    nlohmann::json fields = {
        {"isConnectServer", connect},
        {"networkType", 0},
        {"settingList",
         {{{"networkType", 0}, {"protocolType", 0}, {"hostName", host}, {"initialSharedKey", key}}}},
        {"timeoutSeconds", timeoutSeconds},
        {"retryCount", retryCount}};
    return NetworkConfig::FromJson(fields.dump());
}

inline std::string HostOf(const std::string& baseUrl) {
    std::string host = baseUrl.substr(baseUrl.find("://") + 3);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// One command's outcome as its callbacks saw it.
struct Outcome {
    int succeeded = 0;
    int errors = 0;
    int critical = 0;
    std::optional<NetworkException> exception;
    // 0 means still pending, 1 a single report; more shows a command that reported twice.
    int Calls() const { return succeeded + errors + critical; }
};

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        // The process id separates test processes running in parallel, the serial number the tests
        // within one process.
        dir = std::filesystem::temp_directory_path() /
              ("plume-net-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir);
        harness =
            std::make_unique<Engine::Testing::EngineHarness>(Engine::Testing::EngineHarness::ShippedAssets());
        Engine::PersistentSettings::Reset((dir / "settings.json").string());
        SaveKey::SetProvider([] { return std::string("NetworkTestSaveKey-0123456789"); });
        BasicConfig::SetDebugModeOverride(true);
        // The listener holds `this`, so TearDown must remove it before the fixture dies. Error
        // lines land in both lists.
        listener = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view line) {
            lines.emplace_back(line);
            if (level == Engine::LogLevel::Error) errors.emplace_back(line);
        });
        Engine::Trace::CaptureBegin();
        Dev::DevServerOptions options;
        options.initialSharedKey = InitialKey;
        server = std::make_unique<Dev::DevServer>(options);
        // A failed ASSERT only returns from SetUp; GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(server->Start());
        UseConfig(MakeConfig(HostOf(server->BaseUrl()), 5, 2));
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        NetworkErrorHandler::ClearAll();
        // The harness goes while the configuration, save key and server are still in place, so
        // nothing it does on the way out meets the state restored below.
        harness.reset();
        NetworkManager::SetConfig(nullptr);
        NetworkLog::Clear();
        BasicConfig::SetDebugModeOverride(std::nullopt);
        SaveKey::SetProvider(nullptr);
        Engine::PersistentSettings::Reset();
        Engine::Log::RemoveListener(listener);
        server.reset();
        std::error_code ec;
        // The error_code form does not throw when something cannot be deleted.
        std::filesystem::remove_all(dir, ec);
    }

    // Replaces the configuration and makes the manager anew.
    void UseConfig(std::unique_ptr<NetworkConfig> config) {
        ASSERT_TRUE(config);
        NetworkManager::SetConfig(std::move(config));
        // The configuration is set before either branch, since both start the manager from it. A
        // second call within one test can find a live manager, which is initialised again in
        // place.
        if (NetworkManager* m = NetworkManager::Instance()) {
            m->OnInitialize();
        } else {
            NetworkManager::OnInitializeLoad();
        }
    }

    // Steps headless frames, waiting on the network between them, until `pred` or `limit` seconds
    // of wall time (a broken test fails instead of hanging).
    template <typename P>
    bool StepUntil(P pred, double limit = 20) {
        const double until = Engine::Web::WebRequest::MonotonicSeconds() + limit;
        // The predicate is tested first, so one that already holds steps no frame. The limit is
        // checked only between frames.
        while (!pred()) {
            if (Engine::Web::WebRequest::MonotonicSeconds() > until) return false;
            Engine::Web::WebRequest::WaitForActivity(5);
            harness->Step();
        }
        return true;
    }

    // Plays the command with callbacks that record into the returned outcome.
    std::shared_ptr<Outcome> Play(const std::shared_ptr<CommandBase>& command) {
        // The callbacks share ownership, so one that fires after the test has dropped the outcome
        // still writes to live memory.
        auto o = std::make_shared<Outcome>();
        command->Play([o] { ++o->succeeded; },
                      [o](const NetworkException& e) {
                          ++o->errors;
                          o->exception = e;
                      });
        return o;
    }
    std::shared_ptr<Outcome> Run(const std::shared_ptr<CommandBase>& command) {
        auto o = Play(command);
        // On a time-out the test is marked as failed but goes on, with an outcome whose Calls() is
        // 0.
        EXPECT_TRUE(StepUntil([&] { return o->Calls() > 0; }));
        return o;
    }

    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : Engine::Trace::Captured()) {
            if (e.value("event", "") == name) out.push_back(e);
        }
        return out;
    }

    // Everything a person or a script could read: log lines, trace events, the network log.
    std::string Readable() const {
        std::string all = Engine::Trace::Captured().dump() + "\n" + NetworkLog::Output();
        // `errors` is left out because its lines are already in `lines`.
        for (const auto& l : lines) all += l + "\n";
        return all;
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine::Testing::EngineHarness> harness;
    std::unique_ptr<Dev::DevServer> server;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    int listener = 0;
};

}  // namespace Zelk::Network::Testing
