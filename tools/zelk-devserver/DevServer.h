#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/LoopbackServer.h"

namespace Zelk::Network::Dev {

// How the development server misbehaves (all requests, or one request when a chooser picks).
struct DevFault {
    enum class Kind { None, Delay, Stall, Drop, BadHash, NoHash, NotGzip, Bomb, Result, Flaky, BreakKey };
    Kind kind = Kind::None;
    double seconds = 0;  // delay:S
    int result = 0;      // result:N

    // "delay:S", "stall", "drop", "badhash", "nohash", "notgzip", "bomb", "result:N", "flaky",
    // "breakkey" (or "none"). nullopt with `error` set for anything else.
    static std::optional<DevFault> Parse(std::string_view text, std::string* error = nullptr);
    std::string ToString() const;
};

// Result codes the server answers with (ZelkF_RESULT).
struct DevResult {
    static constexpr int Ok = 0;
    static constexpr int TryAgain = 10001;    // flaky: a warning, retried by the client
    static constexpr int BadRequest = 20001;  // signature, envelope or members do not check
    static constexpr int UnknownApi = 20004;
    static constexpr int SessionBroken = 85001;    // unknown session, or the breakkey fault
    static constexpr int AccountNotFound = 90001;  // user/login with an unknown account
};

struct DevServerOptions {
    // The configuration's initial key (never logged).
    std::string initialSharedKey;
    // 0: a free port.
    int port = 0;
    DevFault fault;
    // JSON lines, one per request (no secrets); empty: none.
    std::string logPath;
    // Echo every log line here too (the tool's stderr).
    std::function<void(const std::string& line)> logSink;
    // Longer request bodies are answered 413 unread: an envelope opens to at most MaxOpenedBytes
    // of text (its gzip is hardly longer), so nothing valid is refused.
    size_t maxRequestBodyBytes = 2u << 20;
};

// A game server of our own on 127.0.0.1 that speaks the command protocol: gate/open, user/entry,
// user/login and echo (answers the decoded request in data.request). Every request is verified:
// the "hash" header under the key in force (the session's for a known "sid", else the initial
// key), the envelope, and the members of its API. Issues accounts, session ids and session keys.
// Used by zelk-devserver, the tests and the benchmarks. Handlers run on the server's threads;
// every public member may be used from any thread.
class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    bool Start(std::string* error = nullptr);
    void Stop();
    int Port() const { return server.Port(); }
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;

    void SetFault(const DevFault& fault);
    // Picks the fault of each request (by its number from 1) instead of the one set; null: off.
    void SetFaultChooser(std::function<DevFault(int64_t requestNumber)> chooser);
    // Off for soaks: requests are counted, not kept.
    void SetRecording(bool on);

    struct Seen {
        std::string api;
        bool hadSession = false;
        bool verified = false;
        int result = 0;
        std::string fault;
        // The decoded request JSON ("" when it could not be opened), raw body and headers.
        std::string json;
        std::string body;
        std::multimap<std::string, std::string> headers;
    };
    std::vector<Seen> Requests() const;
    int64_t RequestCount() const;
    // The session key the server holds for a session id ("" when none).
    std::string SessionKey(const std::string& sid) const;
    // The ids of the live sessions.
    std::vector<std::string> Sessions() const;

    // The envelope, server side: gzip(Base64(IV + AES-256-CBC(json))) under `key`.
    static std::string Seal(const std::string& json, const std::string& key);
    // The most text an envelope opens to.
    static constexpr size_t MaxOpenedBytes = 1u << 20;
    // The JSON text inside a request body, or nullopt.
    static std::optional<std::string> Open(const std::string& body, const std::string& key);
    static std::string Sign(const std::string& body, const std::string& key);

private:
    Engine::Testing::LoopbackAnswer Handle(const Engine::Testing::LoopbackRequest& request);
    std::string NewToken(size_t length, const char* alphabet);
    void Log(const std::string& line);
    const std::string& Bomb();

    DevServerOptions options;
    Engine::Testing::LoopbackServer server;
    mutable std::mutex mutex;
    std::function<DevFault(int64_t)> chooser;
    bool recording = true;
    int64_t requestCount = 0;
    std::vector<Seen> seen;
    struct Session {
        std::string key;
        std::string uid;
    };
    std::map<std::string, Session> sessions;
    struct Account {
        std::string pwd;
        std::string uuid;
    };
    std::map<std::string, Account> accounts;
    int64_t nextUid = 100001;
    std::string bomb;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log{nullptr, &std::fclose};
};

}  // namespace Zelk::Network::Dev
