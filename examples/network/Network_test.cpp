// The network example against a development server on loopback: the three commands, the saved
// account on the next run, a server that is not there, and no secret in what it prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "examples/ExampleProcess.h"
#include "tools/zelk-devserver/DevServer.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string ExampleKey() {
    const char* source = std::getenv("PLUME_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") +
                     "/examples/network/assets/resources/Zelk.Network.Config.json");
    return Json::parse(in)["fields"]["settingList"][0]["initialSharedKey"];
}

struct Lines {
    std::vector<Json> outcomes, activity;
};
Lines Read(const std::string& out) {
    Lines l;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        (j.contains("activity") ? l.activity : l.outcomes).push_back(j);
    }
    return l;
}

class NetworkExample : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("zelk-network-example-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
    Examples::ProcessResult Run(const std::string& server, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--headless", "--server", server, "--data-dir", dir.string()};
        args.insert(args.end(), more.begin(), more.end());
        return Examples::RunProcess(EXAMPLE_BINARY, args);
    }
};

TEST_F(NetworkExample, OpensAGateRegistersLogsInAndRemembersTheAccount) {
    Zelk::Network::Dev::DevServerOptions options;
    options.initialSharedKey = ExampleKey();
    Zelk::Network::Dev::DevServer server(options);
    ASSERT_TRUE(server.Start());

    auto first = Run(server.BaseUrl(), {"--screenshot", (dir / "network.png").string()});
    ASSERT_EQ(first.code, 0) << first.err;
    Lines l = Read(first.out);
    ASSERT_EQ(l.outcomes.size(), 3u) << first.out;
    const char* apis[] = {"gate/open", "user/entry", "user/login"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l.outcomes[i]["api"], apis[i]);
        EXPECT_EQ(l.outcomes[i]["outcome"], "succeeded");
    }
    // The activity as it changed: no session at first, then the server's key and a session.
    ASSERT_GE(l.activity.size(), 2u);
    EXPECT_EQ(l.activity.front()["activity"]["session"], "none");
    EXPECT_EQ(l.activity.front()["activity"]["sharedKey"], "initial");
    EXPECT_EQ(l.activity.back()["activity"]["session"], "open");
    EXPECT_EQ(l.activity.back()["activity"]["sharedKey"], "server");
    EXPECT_EQ(l.outcomes.back()["account"], true);
    EXPECT_EQ(l.outcomes.front()["account"], false);
    EXPECT_GT(l.activity.back()["activity"]["serverTime"].get<int64_t>(), 0);
    EXPECT_TRUE(fs::exists(dir / "network.png"));

    // Nothing secret is printed: not the configured key, not a session's id or key.
    const std::string all = first.out + first.err;
    EXPECT_EQ(all.find(options.initialSharedKey), std::string::npos);
    for (const std::string& sid : server.Sessions()) {
        EXPECT_EQ(all.find(sid), std::string::npos);
        EXPECT_EQ(all.find(server.SessionKey(sid)), std::string::npos);
    }

    // The account is kept: the next run logs in without registering again.
    auto second = Run(server.BaseUrl());
    ASSERT_EQ(second.code, 0) << second.err;
    l = Read(second.out);
    ASSERT_EQ(l.outcomes.size(), 3u);
    EXPECT_EQ(l.outcomes[1]["outcome"], "skipped");
    EXPECT_EQ(l.outcomes[2]["outcome"], "succeeded");
    server.Stop();
}

TEST_F(NetworkExample, AServerThatIsNotThereStopsTheChainWithItsError) {
    // A port that was free a moment ago: nothing listens there.
    int port = 0;
    {
        Zelk::Network::Dev::DevServer probe({});
        ASSERT_TRUE(probe.Start());
        port = probe.Port();
        probe.Stop();
    }
    auto r = Run("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(r.code, 1);
    Lines l = Read(r.out);
    ASSERT_EQ(l.outcomes.size(), 1u) << r.out;
    EXPECT_EQ(l.outcomes[0]["api"], "gate/open");
    EXPECT_EQ(l.outcomes[0]["outcome"], "error");
    EXPECT_EQ(l.outcomes[0]["type"], "WWW");

    auto bad = Run("ftp://127.0.0.1/");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("zelk-example-network:"), std::string::npos) << bad.err;
}

}  // namespace
