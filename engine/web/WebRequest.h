#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/web/HttpHeaders.h"

namespace Engine::Web {

enum class HttpMethod { Get, Post, Put };

// How a finished request ended. Result::InProgress until the frame's pump reports it done.
enum class WebResult {
    InProgress,
    Success,       // a whole response was read; its status is below 400 (file:// reads report 200)
    HttpError,     // a whole response was read; its status is 400 or more (body and headers kept)
    NetworkError,  // the transfer failed: no connection, a cut, a time-out, a refused start
    Aborted,       // Abort() or the destructor ended it
};

struct WebRequestOptions {
    // Seconds on the monotonic clock; 0 or less means no limit of our own.
    float connectTimeoutSeconds = 0;
    // From the start of the transfer to its end.
    float timeoutSeconds = 0;
    // No new body byte for this long (counted from the start until the first byte) ends the
    // request as timed out. Checked at every pump, so at frame resolution.
    float stallTimeoutSeconds = 0;
    // The overall limit, in seconds of the frame loop's unscaled time (Engine::Time: the wall clock
    // in a window and in the tools, the fixed delta a frame headless), so that a peer trickling
    // bytes cannot keep a transfer alive for ever; checked at every pump. 0 or less: none.
    float deadlineSeconds = 0;
    // Redirects followed (http and https only); -1: 8 for GET, none for POST and PUT.
    int maxRedirects = -1;
    // A body longer than this ends the request as a network error; 0: no cap.
    size_t maxBodyBytes = 0;
    // Never send the request twice on the wire: libcurl resends a request that got no byte back
    // on a reused connection (taking the connection for stale), which a command that changes
    // state on the server must not risk. Costs a new connection per request.
    bool neverResend = false;
    // When set, body bytes go here instead of into Body(); returning false ends the request as a
    // network error. Called on the main thread, inside the pump.
    std::function<bool(std::string_view chunk)> onData;
};

// One HTTP exchange (or a file:// read for GET) driven by the frame loop over libcurl's multi
// interface: nothing blocks, nothing runs on another thread. The transfer starts at creation and
// advances at every PumpAll (the runtime calls it once per frame, before behaviours' Update).
// The request sends exactly the given headers in the given order (libcurl adds Host, Accept and
// Content-Length; no Expect, no default Content-Type), and never decodes the body: what the server
// sent is what Body() holds, whatever its Content-Encoding. Main thread only.
class WebRequest {
public:
    static std::unique_ptr<WebRequest> Get(std::string url, HttpHeaders headers = {},
                                           WebRequestOptions options = {});
    static std::unique_ptr<WebRequest> Post(std::string url, std::string body, HttpHeaders headers = {},
                                            WebRequestOptions options = {});
    static std::unique_ptr<WebRequest> Put(std::string url, std::string body, HttpHeaders headers = {},
                                           WebRequestOptions options = {});
    static std::unique_ptr<WebRequest> Send(HttpMethod method, std::string url, std::string body,
                                            HttpHeaders headers, WebRequestOptions options);

    // Ends a running transfer without calling the done callback.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Called once when the request finishes (never for Abort and never inside the call that
    // created the request: a request that cannot start fails at the next pump). The callback may
    // destroy the request.
    void OnDone(std::function<void(WebRequest&)> callback) { done = std::move(callback); }
    // Ends the transfer now: IsDone, Result Aborted, error text "Request aborted". No callback.
    void Abort();

    bool IsDone() const { return result != WebResult::InProgress; }
    WebResult Result() const { return result; }
    bool IsNetworkError() const { return result == WebResult::NetworkError || result == WebResult::Aborted; }
    bool IsHttpError() const { return result == WebResult::HttpError; }
    // The connect, total, stall or overall limit ended the request (a network error).
    bool IsTimedOut() const { return timedOut; }
    // The overall limit (deadlineSeconds) ended it; Error() says "took longer than ...".
    bool IsPastDeadline() const { return pastDeadline; }
    bool IsAborted() const { return result == WebResult::Aborted; }
    // Whether a status line and its header block arrived (false: the server sent nothing at all).
    bool HeadersReceived() const { return headersReceived; }

    // The final response's status (0 before one arrived).
    int Status() const { return status; }
    // The final response's header fields (after redirects: the last response's only).
    const HttpHeaders& ResponseHeaders() const { return responseHeaders; }
    const std::string& Body() const { return body; }
    std::string TakeBody() { return std::move(body); }
    // Why it failed: libcurl's text, "HTTP 404 Not Found" for an HTTP error, or ours. "" on success.
    const std::string& Error() const { return error; }

    // Body bytes received so far, and the size the response announced (-1 when unknown).
    int64_t BytesReceived() const { return bytesReceived; }
    int64_t BytesExpected() const { return bytesExpected; }
    // 0 to 1 by bytes (0 while the size is unknown; 1 once done).
    float DownloadProgress() const;
    // Monotonic seconds (MonotonicSeconds) of the start and of the last received body byte (the
    // start until the first byte): a caller's own stall limit reads these.
    double StartTime() const { return startTime; }
    double LastByteTime() const { return lastByteTime; }

    const std::string& Url() const { return url; }
    HttpMethod Method() const { return method; }

    // Advances every transfer and runs the done callbacks of those that finished. Re-entrant
    // calls (from a callback) do nothing.
    static void PumpAll();
    // Blocks until a transfer has something to do or `maxMilliseconds` passed (at once when none
    // runs). For tools and tests that step frames as fast as the network answers.
    static void WaitForActivity(int maxMilliseconds);
    // Transfers not yet reported done.
    static int ActiveCount();
    static double MonotonicSeconds();

    struct Impl;

private:
    WebRequest() = default;
    void Finish(WebResult r, std::string why);

    friend struct Impl;
    uint64_t serial = 0;
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string requestBody;
    WebRequestOptions options;
    void* easy = nullptr;
    void* headerList = nullptr;
    bool inMulti = false;
    bool isFile = false;
    std::string startError;
    std::string errorBuffer;

    WebResult result = WebResult::InProgress;
    bool timedOut = false;
    bool pastDeadline = false;
    bool headersReceived = false;
    bool bodyCapHit = false;
    bool sinkRefused = false;
    int status = 0;
    std::string reason;
    HttpHeaders responseHeaders;
    std::string body;
    std::string error;
    int64_t bytesReceived = 0;
    int64_t bytesExpected = -1;
    double startTime = 0;
    double lastByteTime = 0;
    double startFrameTime = 0;  // Time::unscaledTime() at the start
    std::function<void(WebRequest&)> done;
};

}  // namespace Engine::Web
