// zelk-devserver and zelk-net as scripts see them: stdout lines, exit codes, nothing secret printed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace {
namespace fs = std::filesystem;

const std::string ShippedConfig = std::string(PLUME_SOURCE) + "/assets/resources/Zelk.Network.Config.json";

using Engine::Testing::ToolRun;

// args is one string, so callers put their own quotes round JSON arguments.
ToolRun Tool(const std::string& binary, const std::string& args) {
    return Engine::Testing::RunTool(binary + " " + args, testing::TempDir() + "zelk-net-err.txt");
}

// zelk-devserver beside the test, stopped with SIGTERM.
class DevServerChild {
public:
    // Returns once the child has printed its first line, which it does only after its server has
    // started, so Url() is usable at once. If the pipe fails or the child ends early, first stays
    // empty and Url() gives "".
    explicit DevServerChild(const std::vector<std::string>& args, const std::string& logPath) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            // After this the child's stdout is its only write end of the pipe; both original
            // descriptors are closed before the exec.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<std::string> all = {ZELK_DEVSERVER_BINARY, "--log", logPath};
            all.insert(all.end(), args.begin(), args.end());
            // These pointers lead into the strings of `all`, which must not change before execv.
            // The list has to end with a null pointer.
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves out the exit handlers and buffered
            // output copied from the test process.
            _exit(127);
        }
        // The parent must drop its write end, or fgets would never see end of file when the child
        // dies without printing a line.
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[256];
        if (out && std::fgets(line, sizeof line, out)) first = line;
    }
    ~DevServerChild() { Stop(); }
    // May be called more than once: later calls, the destructor's among them, return the saved
    // code. The guard also keeps kill from getting -1, which would signal every process the user
    // may signal.
    int Stop() {
        if (pid <= 0) return code;
        kill(pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and means that it has finished writing its log, so tests call
        // Stop before they read the file.
        waitpid(pid, &status, 0);
        pid = -1;
        if (out) std::fclose(out);
        out = nullptr;
        // A normal stop gives 0, because the server takes SIGTERM through sigwait and returns from
        // main. Death by a signal gives -1.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code;
    }
    pid_t Pid() const { return pid; }
    // "http://127.0.0.1:PORT/" from the first line, or "".
    std::string Url() const {
        const std::string prefix = "listening ";
        // rfind with position 0 matches only at the start, so this is a prefix test.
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
    // The process id keeps test processes that run side by side out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("zelk-net-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Builds the arguments for zelk-net: the shipped configuration, with its host replaced by the
    // child server. The data folder lies inside `dir`, so TearDown removes the saved identity and
    // each test starts without one.
    std::string Net(const DevServerChild& server, const std::string& commands,
                    const std::string& extra = "") {
        return "--config " + ShippedConfig + " --server " + server.Url() + " --data-dir " +
               (dir / "data").string() + " " + extra + " " + commands;
    }
    std::string Log() const {
        std::ifstream f(dir / "server.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Read from the configuration at run time, so the search for leaks follows the key when the
    // file changes.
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
        // ordered_json keeps the members as printed; plain json would sort them and the check of
        // their order below would mean nothing.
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
    // The server numbers its accounts from 100001, and this new server has issued just one.
    EXPECT_EQ("100001", entry["data"]["uid"]);
    // echo returns the request as the server decoded it, so n = 1 here has been through sealing,
    // opening and the answer.
    EXPECT_EQ(1, nlohmann::json::parse(r.out[3])["data"]["request"]["user"]["n"]);
    EXPECT_EQ(0, server.Stop());

    // No secret in anything printed or logged: the key, and none of the session's values.
    std::ifstream t(trace);
    const std::string all = std::string(std::istreambuf_iterator<char>(t), {}) + r.err + Log();
    // The printed lines are searched separately, since `all` holds only the trace, stderr and the
    // server's log.
    for (const auto& l : r.out) EXPECT_EQ(std::string::npos, l.find(ShippedKey()));
    EXPECT_EQ(std::string::npos, all.find(ShippedKey()));
    // Shows that the trace was written; an empty one would pass the search for the key without
    // proving anything.
    EXPECT_NE(std::string::npos, all.find("\"event\":\"netSucceeded\""));
    std::istringstream log(Log());
    int requests = 0;
    // The count goes up once per line read. Five commands without a retry make five requests, so a
    // silent resend would fail the check below.
    for (std::string l; std::getline(log, l); ++requests)
        EXPECT_TRUE(nlohmann::json::parse(l)["verified"].get<bool>()) << l;
    EXPECT_EQ(5, requests);
}

TEST_F(ZelkNetTest, FailuresAreReportedPerCommandWithExitOne) {
    {
        // The inner block ends this server before the next one starts; they all append to the same
        // server.log.
        DevServerChild server({"--config", ShippedConfig, "--port", "0", "--fault", "result:20001"},
                              (dir / "server.log").string());
        auto r = Tool(ZELK_NET_BINARY, Net(server, "gate/open"));
        EXPECT_EQ(1, r.code);
        ASSERT_EQ(1u, r.out.size());
        auto line = nlohmann::json::parse(r.out[0]);
        // A critical result does not reach the command's error callback: zelk-net's critical
        // handler stores the exception and interrupts, and the stream then completes empty.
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
        // The retry stays hidden from scripts: there is still one line per command and the exit
        // code is 0. Only the server's log shows the 10001 answer.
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
        // at(0) throws when nothing was printed, which fails the test cleanly where [0] would be
        // undefined.
        EXPECT_EQ("InvalidResponseHash", nlohmann::json::parse(r.out.at(0))["type"]);
    }
}

// The kernel's record of the most memory `pid` has held resident, in KiB (-1 when unknown).
long PeakResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // A line such as "VmHWM:    5120 kB" gives 5120: substr(6) cuts off the label, and stol skips
    // the blanks and stops at the unit. The peak never falls, so even a short spike shows.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// POSTs `bytes` zero bytes to `path` on 127.0.0.1:`port` without holding them, then reads the
// status code of the answer (-1 on a transport failure).
int PostZeros(int port, const std::string& path, size_t bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string head = "POST " + path +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(bytes) +
                                 "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the server into a failed send; otherwise
        // SIGPIPE would end the whole test program.
        bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        // One 64 KiB block is sent over and over: 200 MiB takes 3200 sends when each is accepted
        // whole.
        const std::vector<char> zeros(64 << 10, 0);
        for (size_t sent = 0; ok && sent < bytes;) {
            // send may take less than it was offered, so `sent` grows by what it reports, and the
            // last block is cut to the bytes still owed.
            const ssize_t n = send(fd, zeros.data(), std::min(zeros.size(), bytes - sent), MSG_NOSIGNAL);
            ok = n > 0;
            sent += ok ? size_t(n) : 0;
        }
        // In "HTTP/1.1 413" the code starts at index 9 and ends at 11, so more than 12 bytes means
        // that it has arrived whole. The last byte is never filled, which keeps the text
        // terminated for atoi.
        char answer[64] = {};
        // The answer may come before every byte was taken: read it either way.
        if (recv(fd, answer, sizeof answer - 1, 0) > 12) status = std::atoi(answer + 9);
    }
    close(fd);
    return status;
}

TEST_F(ZelkNetTest, TheDevServerRefusesAHugeRequestBodyWithoutHoldingIt) {
    DevServerChild server({"--config", ShippedConfig, "--port", "0"}, (dir / "server.log").string());
    const std::string url = server.Url();
    ASSERT_FALSE(url.empty()) << server.first;
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    // Taken once the server is listening, so the memory used for starting up does not count
    // against the limit.
    const long before = PeakResidentKiB(server.Pid());
    // Needed because -1 from both readings would differ by 0 and pass the memory check.
    ASSERT_GT(before, 0);
    EXPECT_EQ(413, PostZeros(port, "/echo/", 200u << 20));
    // 200 MB sent; the server never held more than a few of them.
    EXPECT_LT(PeakResidentKiB(server.Pid()) - before, 16 << 10);
    EXPECT_EQ(0, server.Stop());
    std::ifstream log(dir / "server.log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "") << "no route ever saw it";
}

// Exit code 2 means the command line is wrong and 1 means that a file could not be used. Usage
// errors must leave stdout empty, so a script never takes one for a result.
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
    // Fault numbers are read as strictly as every other number on a command line.
    for (const char* fault : {"delay:0x10", "'delay: 5'", "delay:inf", "result:+5", "result:99999999999"})
        EXPECT_EQ(2, Tool(ZELK_DEVSERVER_BINARY, "--config " + ShippedConfig + " --fault " + fault).code)
            << fault;
    // 70000 has five digits and passes the length test, so this reaches the range test against
    // 65535.
    EXPECT_EQ(2, Tool(ZELK_DEVSERVER_BINARY, "--config " + ShippedConfig + " --port 70000").code);
    EXPECT_EQ(1, Tool(ZELK_DEVSERVER_BINARY, "--config /nonexistent/config.json").code);
}

}  // namespace
