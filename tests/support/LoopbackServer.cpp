/*
 * Runs an httplib server on a thread of its own and shapes its answers by faults. Handle wraps a
 * route so that each request goes through Answer, which records it, calls the route, picks a fault
 * and then sends a plain body or installs a content provider that misbehaves while it writes.
 * Providers run after Answer has returned and share state with the test's thread: one mutex guards
 * the records, faults and gate counters, and one condition variable wakes delays, gates and
 * waiting tests. Stop has to wake those waits before it can join the thread.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

namespace Engine::Testing {

namespace {
int PortOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    // Other socket families get -1, which equals no real port.
    return -1;
}
}  // namespace

std::string LoopbackRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        // The sizes are compared first because strncasecmp looks at k.size() characters only:
        // without that, a stored "Accept" would match a search for "Accept-Encoding".
        if (k.size() == name.size() && strncasecmp(k.c_str(), name.c_str(), k.size()) == 0) return v;
    }
    return {};
}

// Tells an absent header from one sent with an empty value; Header returns "" for both.
bool LoopbackRequest::HasHeader(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (k.size() == name.size() && strncasecmp(k.c_str(), name.c_str(), k.size()) == 0) return true;
    }
    return false;
}

LoopbackServer::LoopbackServer() : server(std::make_unique<httplib::Server>()) {
    // A client that hangs up mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);
    server->set_tcp_nodelay(true);
    server->set_keep_alive_timeout(2);
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

void LoopbackServer::Handle(const std::string& method, const std::string& path, Route route) {
    auto handler = [this, route = std::move(route)](const httplib::Request& req, httplib::Response& res) {
        Answer(req, &res, route);
    };
    if (method == "GET") {
        server->Get(path, handler);
    } else if (method == "POST") {
        server->Post(path, handler);
    } else if (method == "PUT") {
        server->Put(path, handler);
    } else {
        std::abort();  // a test's own mistake
    }
}

void LoopbackServer::Serve(const std::string& path, std::string body, std::string contentType) {
    Handle("GET", path,
           [body = std::move(body), contentType = std::move(contentType)](const LoopbackRequest&) {
               // The route can be called many times, so the captured strings are copied into each
               // answer, not moved.
               LoopbackAnswer a;
               a.body = body;
               a.contentType = contentType;
               return a;
           });
}

void LoopbackServer::SetMaxRequestBodyBytes(size_t bytes) {
    server->set_payload_max_length(bytes);
}

bool LoopbackServer::Start(int wanted) {
    // Stop leaves this flag set; if it stayed so, every WaitOrStop of a new run would end at once.
    stopping = false;
    port = wanted == 0 ? server->bind_to_any_port("127.0.0.1")
                       : (server->bind_to_port("127.0.0.1", wanted) ? wanted : -1);
    if (port <= 0) {
        port = 0;
        return false;
    }
    // Binding is done before the thread starts, so a failure can be returned to the caller and the
    // port is known by the time requests arrive.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::yield();
    return true;
}

void LoopbackServer::Stop() {
    // Without a running thread there is nothing to stop, which lets the destructor call this after
    // an explicit Stop or a failed Start.
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex although it is atomic: otherwise a waiter that has tested its
        // condition but is not yet asleep could miss the notify below.
        stopping = true;
    }
    wake.notify_all();
    server->stop();
    // Idle keep-alive connections would hold a worker until their time-out.
    CloseConnections(port, -1);
    thread.join();
}

std::string LoopbackServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

void LoopbackServer::SetFault(const LoopbackFault& fault) {
    std::lock_guard<std::mutex> lock(mutex);
    globalFault = fault;
    hasGlobalFault = true;
}

void LoopbackServer::SetFault(const std::string& path, const LoopbackFault& fault) {
    std::lock_guard<std::mutex> lock(mutex);
    pathFaults[path] = fault;
}

void LoopbackServer::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex);
    hasGlobalFault = false;
    pathFaults.clear();
}

void LoopbackServer::OpenGate(int64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Adds to a running total: OpenGate(3) and then OpenGate(2) let 5 bytes go. A gated answer
        // zeroes the total when it begins, so wait with WaitGatedAnswers before opening, or the
        // bytes granted earlier are lost.
        gateAllowed += bytes;
    }
    wake.notify_all();
}

bool LoopbackServer::WaitGateSent(int64_t bytes, double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return gateSent >= bytes; });
}

bool LoopbackServer::WaitGatedAnswers(int count, double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // The count runs over the server's whole life; ClearRequests and ClearFaults do not reset it.
    return wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return gatedAnswers >= count; });
}

void LoopbackServer::SetFaultChooser(
    std::function<std::optional<LoopbackFault>(const std::string& path)> chooser) {
    std::lock_guard<std::mutex> lock(mutex);
    faultChooser = std::move(chooser);
}

std::vector<LoopbackRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

int LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requestCount;
}

void LoopbackServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    requests.clear();
    requestCount = 0;
}

LoopbackFault LoopbackServer::TakeFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    // While a chooser is set the tables are not looked at, even when it returns none. It runs with
    // the mutex held, so it must not call methods of this server that lock, such as SetFault or
    // RequestCount.
    if (faultChooser) return faultChooser(path).value_or(LoopbackFault{});
    auto take = [](LoopbackFault& f, bool& active) {
        LoopbackFault out = f;
        // A count of 2 serves two requests, and the second one switches the fault off; -1 is never
        // counted down.
        if (f.count > 0 && --f.count == 0) active = false;
        return out;
    };
    auto it = pathFaults.find(path);
    if (it != pathFaults.end()) {
        bool active = true;
        LoopbackFault out = take(it->second, active);
        // `out` is a copy, so it outlives the erased entry.
        if (!active) pathFaults.erase(it);
        return out;
    }
    // hasGlobalFault itself is the active flag here, so a used-up global fault switches itself
    // off.
    if (hasGlobalFault) return take(globalFault, hasGlobalFault);
    return {};
}

bool LoopbackServer::WaitOrStop(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // True when the full time has passed, false when the server is stopping.
    return !wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping.load(); });
}

void LoopbackServer::CloseConnections(int localPort, int remotePort) {
    // cpp-httplib does not hand its sockets to handlers: find the accepted one by its ports.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips names that are not numbers, such as "." and "..", and the descriptor that this
        // listing itself uses.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
        // The listening socket has no peer, so it drops out here even when remotePort is -1.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
        // A client in the same process has its own descriptor for the connection, with the
        // server's port as its peer; testing the local port picks the server's end.
        if (PortOf(local) != localPort) continue;
        if (remotePort >= 0 && PortOf(peer) != remotePort) continue;
        // Shuts the connection down but leaves the descriptor open, as httplib still owns it;
        // closing it here would let its number be reused under httplib.
        shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(dir);
}

// The response comes as void* because the header declares only Server and Request of httplib.
void LoopbackServer::Answer(const httplib::Request& req, void* resPtr, const Route& route) {
    auto& res = *static_cast<httplib::Response*>(resPtr);
    LoopbackRequest record;
    record.method = req.method;
    record.path = req.path;
    record.target = req.target;
    for (const auto& [k, v] : req.headers) {
        // cpp-httplib adds these of its own.
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
        record.headers.emplace(k, v);
    }
    record.body = req.body;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before the route and the fault, so dropped and delayed requests show up too, and
        // also while recording is off.
        ++requestCount;
        if (recording) requests.push_back(record);
    }

    // Called without the mutex, so a route may use the server's own methods; a route that keeps
    // state shared between requests must guard it.
    LoopbackAnswer answer = route(record);
    // An answer that brings its own fault does not use up a count from the tables.
    const LoopbackFault fault = answer.fault ? *answer.fault : TakeFault(req.path);
    if (fault.delaySeconds > 0 && !WaitOrStop(fault.delaySeconds)) {
        res.status = 503;
        return;
    }
    if (fault.drop) {
        CloseConnections(req.local_port, req.remote_port);
        res.status = 500;
        return;
    }
    if (fault.status != 0) answer.status = fault.status;
    if (fault.replaceBody) answer.body = fault.body;
    if (fault.corrupt) {
        // Runs after the body may have been replaced, so a replacement is flipped as well: 0x41
        // becomes 0xBE.
        for (char& c : answer.body) c = static_cast<char>(~static_cast<unsigned char>(c));
    }
    res.status = answer.status;
    for (const auto& [k, v] : answer.headers) res.set_header(k, v);

    if (fault.endlessBytes >= 0 || fault.announcedLength >= 0) {
        // Shared because the provider outlives this call. The body must not be empty: `fill` takes
        // offsets modulo its size and would divide by zero.
        auto body = std::make_shared<std::string>(answer.body.empty() ? std::string("x") : answer.body);
        const uint64_t total =
            static_cast<uint64_t>(fault.endlessBytes >= 0 ? fault.endlessBytes : fault.announcedLength);
        // The body repeated from `offset` on, at most a block at a time.
        auto fill = [this, body, total](size_t offset, httplib::DataSink& sink) {
            if (stopping || offset >= total) return false;
            std::string block;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(total - offset, 65536));
            while (block.size() < want) {
                // With the body "abc", the block at offset 65536 starts at index 1, since 65536 =
                // 3 * 21845 + 1, so the repetition runs on unbroken across blocks.
                const size_t at = (offset + block.size()) % body->size();
                block.append(*body, at, std::min(body->size() - at, want - block.size()));
            }
            return sink.write(block.data(), block.size());
        };
        if (fault.endlessBytes >= 0) {
            // The provider keeps its own position, which moves by the same min(rest, 65536) that
            // `fill` writes.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider(
                answer.contentType, [fill, sent, total](size_t, httplib::DataSink& sink) {
                    if (*sent >= total) {
                        sink.done();
                        return true;
                    }
                    const size_t before = *sent;
                    *sent += static_cast<size_t>(std::min<uint64_t>(total - before, 65536));
                    return fill(before, sink);
                });
        } else {
            res.set_content_provider(
                static_cast<size_t>(total), answer.contentType,
                [fill](size_t offset, size_t, httplib::DataSink& sink) { return fill(offset, sink); });
        }
        // Cuts, stalls, trickles and gates are not applied to these repeated bodies.
        return;
    }
    const bool shaped =
        fault.cutAfterBytes >= 0 || fault.stallAfterBytes >= 0 || fault.trickleSeconds > 0 || fault.gated;
    if (!shaped) {
        res.set_content(answer.body, answer.contentType);
        return;
    }
    int gate = 0;
    if (fault.gated) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateAllowed = gateSent = 0;
            // The new number makes an older gated answer, which holds a lower one, leave its wait
            // and end.
            gate = ++gatedAnswers;
        }
        wake.notify_all();
    }
    auto body = std::make_shared<std::string>(std::move(answer.body));
    res.set_content_provider(
        body->size(), answer.contentType,
        [this, body, fault, gate](size_t offset, size_t length, httplib::DataSink& sink) {
            // An absolute position in the body. For 10 bytes with cutAfterBytes = 4, a call with
            // offset 0 and length 10 gets limit 4, writes 4 bytes and returns false below, which
            // ends the connection early.
            size_t limit = offset + length;
            if (fault.cutAfterBytes >= 0) limit = std::min(limit, static_cast<size_t>(fault.cutAfterBytes));
            if (fault.stallAfterBytes >= 0)
                limit = std::min(limit, static_cast<size_t>(fault.stallAfterBytes));
            if (fault.trickleSeconds > 0) {
                // The first byte goes at once; the pause comes before each later one.
                if (offset > 0 && !WaitOrStop(fault.trickleSeconds)) return false;
                limit = std::min(limit, offset + 1);
            }
            if (fault.gated) {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock,
                          [&] { return stopping.load() || gate != gatedAnswers || gateAllowed > gateSent; });
                if (stopping || gate != gatedAnswers) return false;
                // With 5 bytes allowed and 3 sent, at most 2 go now. The lock ends with this
                // block, so the write below does not hold up OpenGate or other requests.
                limit = std::min(limit, offset + static_cast<size_t>(gateAllowed - gateSent));
            }
            if (offset < limit && !sink.write(body->data() + offset, limit - offset)) return false;
            if (fault.gated) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    gateSent += static_cast<int64_t>(limit - offset);
                }
                wake.notify_all();
            }
            if (limit >= offset + length) return true;
            // Tested against limit, not offset + length: a trickled or gated answer may still be
            // short of the cut and has to be called again.
            if (fault.cutAfterBytes >= 0 && limit >= static_cast<size_t>(fault.cutAfterBytes)) return false;
            if (fault.stallAfterBytes >= 0 && limit >= static_cast<size_t>(fault.stallAfterBytes)) {
                // So long a time that in practice only Stop ends it.
                WaitOrStop(1e9);
                return false;
            }
            return true;  // trickle: called again for the rest
        });
}

}  // namespace Engine::Testing
