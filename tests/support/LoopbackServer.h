#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace Engine::Testing {

// What a route answers. The content type defaults to one the server never compresses on its own
// (cpp-httplib gzips application/json and text/* when the client accepts gzip).
struct LoopbackFault;
struct LoopbackAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/octet-stream";
    // A fault this answer is sent with, in place of the server's fault table (a route that
    // misbehaves on its own terms, the development game server's).
    std::shared_ptr<const LoopbackFault> fault;
};

// A request as the server read it (header names as sent; their order is not kept by cpp-httplib).
struct LoopbackRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query
    std::multimap<std::string, std::string> headers;
    std::string body;
    std::string Header(const std::string& name) const;  // "" when absent; name matched ignoring case
    bool HasHeader(const std::string& name) const;
};

// Ways to misbehave, applied to the answer a route gives.
struct LoopbackFault {
    // Close the connection after reading the request, without any answer.
    bool drop = false;
    // Seconds to wait before answering (ends early when the server stops).
    double delaySeconds = 0;
    // Non-zero: answer with this status instead (same body and headers).
    int status = 0;
    // Answer this body instead of the route's (its own Content-Length).
    bool replaceBody = false;
    std::string body = {};
    // Flip every byte of the body (same length, wrong content).
    bool corrupt = false;
    // Announce the whole length, send this many body bytes, then close (-1: off).
    int64_t cutAfterBytes = -1;
    // Announce the whole length, send this many body bytes, then send nothing until the server
    // stops (-1: off).
    int64_t stallAfterBytes = -1;
    // Send the body one byte at a time, this many seconds apart (0: off).
    double trickleSeconds = 0;
    // Announce the whole length, then send body bytes only as the test opens the gate
    // (LoopbackServer::OpenGate), so that a test decides when each byte goes. Each gated answer
    // starts with a closed gate of its own; an older one still waiting ends.
    bool gated = false;
    // Send the body over and over without announcing a length (chunked), until this many bytes
    // went or the client left (-1: off): an endless answer.
    int64_t endlessBytes = -1;
    // Announce this length and send the body over and over up to it (-1: off): a huge answer.
    int64_t announcedLength = -1;
    // How many requests the fault applies to (-1: all until cleared).
    int count = -1;
};

// Answers that test a reader's limits: `bytes` of the body over and over with no length (with
// `status` instead of the route's when non-zero), or a length of 2^40 announced.
inline LoopbackFault EndlessAnswer(int64_t bytes, int status = 0) {
    LoopbackFault f;
    f.endlessBytes = bytes;
    f.status = status;
    return f;
}
inline LoopbackFault HugeAnswer() {
    LoopbackFault f;
    f.announcedLength = int64_t(1) << 40;
    return f;
}

// An HTTP server of cpp-httplib on 127.0.0.1 at a free port (TCP_NODELAY on), for tests, tools and
// benchmarks. Routes are set before Start; faults and records may be used from any thread.
class LoopbackServer {
public:
    using Route = std::function<LoopbackAnswer(const LoopbackRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // `path` is an exact path or a regular expression in cpp-httplib's form; method GET, POST or PUT.
    void Handle(const std::string& method, const std::string& path, Route route);
    // GET of `path` answers `body` with status 200.
    void Serve(const std::string& path, std::string body,
               std::string contentType = "application/octet-stream");

    // Request bodies longer than this are refused with status 413 before a route sees them, and
    // read no further than needed to answer (default: cpp-httplib's own, unlimited). Before Start.
    void SetMaxRequestBodyBytes(size_t bytes);

    // Binds and starts serving on a thread of its own; returns false when it cannot bind. `port` 0
    // takes a free one.
    bool Start(int port = 0);
    // Stops: wakes delayed and stalled answers, closes open connections, joins the thread.
    void Stop();
    int Port() const { return port; }
    // "http://127.0.0.1:PORT" (no trailing slash).
    std::string BaseUrl() const;

    // A fault for every path, or for one exact path (which wins).
    void SetFault(const LoopbackFault& fault);
    void SetFault(const std::string& path, const LoopbackFault& fault);
    void ClearFaults();
    // Asked for every answer while set (under the server's lock, so it may keep state): a fault
    // for that path, or none. Wins over the faults above. Soaks use it to spoil answers at random.
    void SetFaultChooser(std::function<std::optional<LoopbackFault>(const std::string& path)> chooser);

    // Lets `bytes` more body bytes of the latest gated answer go.
    void OpenGate(int64_t bytes);
    // Waits (at most `seconds`) until the latest gated answer has written `bytes` body bytes; false
    // on time-out.
    bool WaitGateSent(int64_t bytes, double seconds);
    // Waits (at most `seconds`) until `count` gated answers have begun; false on time-out.
    bool WaitGatedAnswers(int count, double seconds);

    std::vector<LoopbackRequest> Requests() const;
    int RequestCount() const;
    void ClearRequests();
    // Whether requests are recorded (on by default; soaks and benchmarks turn it off).
    void SetRecording(bool on) { recording = on; }

private:
    void Answer(const httplib::Request& req, void* res, const Route& route);
    LoopbackFault TakeFault(const std::string& path);
    bool WaitOrStop(double seconds);
    void CloseConnections(int localPort, int remotePort);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> recording{true};
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<LoopbackRequest> requests;
    int requestCount = 0;
    int64_t gateAllowed = 0;
    int64_t gateSent = 0;
    int gatedAnswers = 0;
    bool hasGlobalFault = false;
    LoopbackFault globalFault;
    std::map<std::string, LoopbackFault> pathFaults;
    std::function<std::optional<LoopbackFault>(const std::string&)> faultChooser;
};

}  // namespace Engine::Testing
