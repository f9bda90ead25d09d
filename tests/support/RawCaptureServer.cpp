/*
 * Accepts one loopback connection on a background thread, gathers the raw request until its
 * headers and body are complete, then sends the fixed response. Start must succeed before the port
 * is usable, and the thread hands the bytes to Captured under the mutex. Its wait loops wake every
 * 50 ms to check the stop flag the destructor sets.
 */
#include "tests/support/RawCaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <chrono>
#include <cstdlib>

namespace Engine::Testing {

RawCaptureServer::RawCaptureServer(std::string response) : response(std::move(response)) {}

// The socket is closed only after the join, so its descriptor number can't be reused while the
// thread still polls it.
RawCaptureServer::~RawCaptureServer() {
    done = true;
    if (listenFd >= 0) shutdown(listenFd, SHUT_RDWR);
    if (thread.joinable()) thread.join();
    if (listenFd >= 0) close(listenFd);
}

bool RawCaptureServer::Start() {
    listenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd, 4) != 0)
        return false;
    socklen_t len = sizeof addr;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { Serve(); });
    return true;
}

void RawCaptureServer::Serve() {
    pollfd p{listenFd, POLLIN, 0};
    while (!done && poll(&p, 1, 50) == 0) {
    }
    if (done) return;
    const int fd = accept(listenFd, nullptr, nullptr);
    if (fd < 0) return;
    std::string raw;
    char buf[4096];
    size_t want = std::string::npos;
    while (!done) {
        pollfd c{fd, POLLIN, 0};
        if (poll(&c, 1, 50) == 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        raw.append(buf, static_cast<size_t>(n));
        const size_t end = raw.find("\r\n\r\n");
        // Fixes the total size once, when the blank line first appears: headers ending at offset
        // 120 with a Content-Length of 5 give 120 + 4 + 5 = 129. Without that header the request
        // ends at the blank line.
        if (end != std::string::npos && want == std::string::npos) {
            size_t length = 0;
            const std::string head = raw.substr(0, end);
            size_t pos = 0;
            while ((pos = head.find("\r\n", pos)) != std::string::npos) {
                pos += 2;
                if (strncasecmp(head.c_str() + pos, "Content-Length:", 15) == 0) {
                    length = std::strtoul(head.c_str() + pos + 15, nullptr, 10);
                }
            }
            want = end + 4 + length;
        }
        if (want != std::string::npos && raw.size() >= want) break;
    }
    {
        // Stored before the reply is sent, so a client that has its answer can already find the
        // capture. A peer that closes early leaves its partial bytes here.
        std::lock_guard<std::mutex> lock(mutex);
        captured = raw;
    }
    arrived.notify_all();
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
    // end the test process.
    send(fd, response.data(), response.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    close(fd);
}

std::string RawCaptureServer::Captured(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    arrived.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !captured.empty(); });
    return captured;
}

std::string RawCaptureServer::HeadOf(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    return end == std::string::npos ? raw : raw.substr(0, end);
}

std::string RawCaptureServer::BodyOf(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : raw.substr(end + 4);
}

}  // namespace Engine::Testing
