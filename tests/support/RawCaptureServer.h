#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Engine::Testing {

// A one-connection TCP server on 127.0.0.1 that records the request exactly as it came over the
// wire (request line, header lines in order, body by Content-Length) and answers fixed bytes, then
// closes. For checks that a parser would hide: header order and spelling, absent headers.
class RawCaptureServer {
public:
    // `response` is sent verbatim once the request is whole.
    explicit RawCaptureServer(std::string response);
    ~RawCaptureServer();
    bool Start();
    int Port() const { return port; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Waits (up to `seconds`) for a whole request; returns its bytes ("" when none came).
    std::string Captured(double seconds = 5);
    // The header block split at CRLF: request line first.
    static std::string HeadOf(const std::string& raw);
    static std::string BodyOf(const std::string& raw);

private:
    void Serve();
    std::string response;
    int listenFd = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable arrived;
    std::string captured;
};

}  // namespace Engine::Testing
