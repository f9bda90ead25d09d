// zelk-devserver and zelk-net as scripts see them: stdout lines, exit codes, nothing secret printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace {
namespace fs = std::filesystem;

const std::string ShippedConfig = std::string(PLUME_SOURCE) + "/assets/resources/Zelk.Network.Config.json";

using Engine::Testing::ToolRun;

ToolRun Tool(const std::string& binary, const std::string& args) {
    return Engine::Testing::RunTool(binary + " " + args, testing::TempDir() + "zelk-net-err.txt");
}

// zelk-devserver beside the test, stopped with SIGTERM.
class DevServerChild {
public:
    explicit DevServerChild(const std::vector<std::string>& args, const std::string& logPath) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<std::string> all = {ZELK_DEVSERVER_BINARY, "--log", logPath};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[256];
        if (out && std::fgets(line, sizeof line, out)) first = line;
    }
    ~DevServerChild() { Stop(); }
    int Stop() {
        if (pid <= 0) return code;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        if (out) std::fclose(out);
        out = nullptr;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code;
    }
    // "http://127.0.0.1:PORT/" from the first line, or "".
    std::string Url() const {
        const std::string prefix = "listening ";
        if (first.rfind(prefix, 0) != 0) return {};
        std::string url = first.substr(prefix.size());
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
        return url;
    }
    std::string first;

private:
    pid_t pid = -1;
    FILE* out = nullptr;
    int code = -1;
};

class ZelkNetTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("zelk-net-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string Net(const DevServerChild& server, const std::string& commands,
                    const std::string& extra = "") {
        return "--config " + ShippedConfig + " --server " + server.Url() + " --data-dir " +
               (dir / "data").string() + " " + extra + " " + commands;
    }
    std::string Log() const {
        std::ifstream f(dir / "server.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string ShippedKey() const {
        std::ifstream f(ShippedConfig);
        auto j = nlohmann::json::parse(f);
        return j["fields"]["settingList"][0]["initialSharedKey"];
    }
};

TEST_F(ZelkNetTest, TheSessionCommandsSucceedWithTheShippedConfiguration) {
    DevServerChild server({"--config", ShippedConfig, "--port", "0"}, (dir / "server.log").string());
    ASSERT_FALSE(server.Url().empty()) << server.first;
    const std::string trace = (dir / "trace.jsonl").string();
    auto r =
        Tool(ZELK_NET_BINARY,
             Net(server, "gate/open user/entry user/login call echo '{\"user\":{\"n\":1}}' call echo '{}'",
                 "--trace " + trace));
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_EQ(5u, r.out.size());
    const char* apis[] = {"gate/open", "user/entry", "user/login", "echo", "echo"};
    for (size_t i = 0; i < r.out.size(); ++i) {
        auto line = nlohmann::ordered_json::parse(r.out[i]);
        EXPECT_EQ(apis[i], line["api"]);
        EXPECT_EQ("succeeded", line["outcome"]);
        std::vector<std::string> keys;
        for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ((std::vector<std::string>{"api", "outcome", "level", "type", "errorId", "message", "data"}),
                  keys);
    }
    auto entry = nlohmann::json::parse(r.out[1]);
    EXPECT_EQ("***", entry["data"]["pwd"]);
    EXPECT_EQ("***", entry["data"]["sessionid"]);
    EXPECT_EQ("***", entry["data"]["shared_key"]);
    EXPECT_EQ("100001", entry["data"]["uid"]);
    EXPECT_EQ(1, nlohmann::json::parse(r.out[3])["data"]["request"]["user"]["n"]);
    EXPECT_EQ(0, server.Stop());

    // No secret in anything printed or logged: the key, and none of the session's values.
    std::ifstream t(trace);
    const std::string all = std::string(std::istreambuf_iterator<char>(t), {}) + r.err + Log();
    for (const auto& l : r.out) EXPECT_EQ(std::string::npos, l.find(ShippedKey()));
    EXPECT_EQ(std::string::npos, all.find(ShippedKey()));
    EXPECT_NE(std::string::npos, all.find("\"event\":\"netSucceeded\""));
    std::istringstream log(Log());
    int requests = 0;
    for (std::string l; std::getline(log, l); ++requests)
        EXPECT_TRUE(nlohmann::json::parse(l)["verified"].get<bool>()) << l;
    EXPECT_EQ(5, requests);
}

TEST_F(ZelkNetTest, FailuresAreReportedPerCommandWithExitOne) {
    {
        DevServerChild server({"--config", ShippedConfig, "--port", "0", "--fault", "result:20001"},
                              (dir / "server.log").string());
        auto r = Tool(ZELK_NET_BINARY, Net(server, "gate/open"));
        EXPECT_EQ(1, r.code);
        ASSERT_EQ(1u, r.out.size());
        auto line = nlohmann::json::parse(r.out[0]);
        EXPECT_EQ("critical", line["outcome"]);
        EXPECT_EQ(2, line["level"]);
        EXPECT_EQ(20001, line["errorId"]);
        EXPECT_EQ("fault result 20001", line["message"]);
    }
    {
        // Every second request is answered 10001: a warning the client sends again.
        DevServerChild server({"--config", ShippedConfig, "--port", "0", "--fault", "flaky"},
                              (dir / "server.log").string());
        auto r = Tool(ZELK_NET_BINARY, Net(server, "gate/open gate/open"));
        EXPECT_EQ(0, r.code) << r.err;
        ASSERT_EQ(2u, r.out.size());
        server.Stop();
        EXPECT_NE(std::string::npos, Log().find("\"result\":10001"));
    }
    {
        DevServerChild server({"--config", ShippedConfig, "--port", "0", "--fault", "badhash"},
                              (dir / "server.log").string());
        auto r = Tool(ZELK_NET_BINARY, Net(server, "gate/open"));
        EXPECT_EQ(1, r.code);
        EXPECT_EQ("InvalidResponseHash", nlohmann::json::parse(r.out.at(0))["type"]);
    }
}

TEST_F(ZelkNetTest, UsageErrorsExitTwo) {
    for (const std::string& args :
         {std::string(""), std::string("--config " + ShippedConfig + " nonsense"),
          std::string("--config " + ShippedConfig + " call echo"),
          std::string("--config " + ShippedConfig + " call echo '[1]'"),
          std::string("--config " + ShippedConfig + " --server ftp://x/ gate/open")}) {
        auto r = Tool(ZELK_NET_BINARY, args);
        EXPECT_EQ(2, r.code) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    EXPECT_EQ(0, Tool(ZELK_NET_BINARY, "--help").code);
    EXPECT_EQ(1, Tool(ZELK_NET_BINARY, "--config /nonexistent/config.json gate/open").code);
    EXPECT_EQ(2, Tool(ZELK_DEVSERVER_BINARY, "--config " + ShippedConfig + " --fault sometimes").code);
    EXPECT_EQ(2, Tool(ZELK_DEVSERVER_BINARY, "--config " + ShippedConfig + " --port 70000").code);
    EXPECT_EQ(1, Tool(ZELK_DEVSERVER_BINARY, "--config /nonexistent/config.json").code);
}

}  // namespace
