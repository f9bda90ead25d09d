/*
 * Runs HTTP transfers on one shared libcurl multi handle, with no thread of its own. Send
 * registers a request and adds its easy handle; PumpAll lets libcurl move the bytes, which arrive
 * through OnBody and OnHeader, then settles the finished transfers, applies the deadline and stall
 * limits, and runs the done callbacks last. The caller owns each request, while the shared state
 * holds plain pointers keyed by serial, so a request destroyed at any point is simply not found
 * later. A refused start takes the same path and fails at the next pump.
 */
#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Time.h"
#include "engine/web/CurlSetup.h"

namespace Engine::Web {

// Nested in WebRequest so that plain functions with libcurl's callback signature can reach the
// private fields.
struct WebRequest::Impl {
    // Returning anything other than `n` makes libcurl fail the transfer with a write error; the
    // flag set beforehand tells PumpAll the real cause.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<WebRequest*>(user);
        const size_t n = size * count;
        // The headers are in by the first chunk, so the announced size can be read here; it stays
        // -1 when none was sent.
        if (r->bytesExpected < 0) {
            curl_off_t length = -1;
            if (curl_easy_getinfo(r->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
                r->bytesExpected = length;
            }
        }
        if (r->options.onData) {
            if (!r->options.onData(std::string_view(data, n))) {
                r->sinkRefused = true;
                return 0;
            }
        } else {
            // Tested before appending, so the body never outgrows the cap: with a cap of 1000, 900
            // held and 200 arriving, the body stays at 900. The cap does not apply when onData is
            // set.
            if (r->options.maxBodyBytes > 0 && r->body.size() + n > r->options.maxBodyBytes) {
                r->bodyCapHit = true;
                return 0;
            }
            r->body.append(data, n);
        }
        r->bytesReceived += static_cast<int64_t>(n);
        r->lastByteTime = MonotonicSeconds();
        return n;
    }

    // It must return `n` whatever the line held, or libcurl would end the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<WebRequest*>(user);
        const size_t n = size * count;
        if (ReadHeaderLine(std::string_view(data, n), r->responseHeaders, r->status, r->reason)) {
            r->headersReceived = true;
        }
        return n;
    }
};

namespace {
struct State {
    CURLM* multi = nullptr;
    // Non-owning: Send adds an entry and the destructor erases it, so every pointer here is to a
    // living request.
    std::map<uint64_t, WebRequest*> live;
    std::vector<uint64_t> startFailed;
    uint64_t nextSerial = 1;
    bool pumping = false;
};
// The multi handle is made on first use, after libcurl's global setup. If that fails, the next
// call tries again.
State& S() {
    static State s;
    if (!s.multi) {
        EnsureCurlGlobalInit();
        s.multi = curl_multi_init();
    }
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && HttpHeaders::NameEquals(s.substr(0, prefix.size()), prefix);
}

}  // namespace

// A steady clock, so a change of the system time cannot trip or postpone a stall limit.
double WebRequest::MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<WebRequest> WebRequest::Send(HttpMethod method, std::string url, std::string body,
                                             HttpHeaders headers, WebRequestOptions options) {
    State& s = S();
    std::unique_ptr<WebRequest> r(new WebRequest());
    r->serial = s.nextSerial++;
    r->method = method;
    r->url = std::move(url);
    r->requestBody = std::move(body);
    r->options = std::move(options);
    r->startTime = r->lastByteTime = MonotonicSeconds();
    r->startFrameTime = Time::unscaledTime();
    // Registered before any check can refuse, because PumpAll finds refused requests through this
    // map too.
    s.live[r->serial] = r.get();

    // The request is returned still in progress, with its error set aside, so the caller has time
    // to set OnDone before the next pump reports it.
    auto refuse = [&](std::string why) {
        r->startError = std::move(why);
        s.startFailed.push_back(r->serial);
        return std::move(r);
    };
    if (r->url.empty()) return refuse("Empty URL");
    r->isFile = StartsWithNoCase(r->url, "file://");
    if (r->isFile && method != HttpMethod::Get) return refuse("file:// URLs are read with GET only");
    std::string headerError;
    curl_slist* list = BuildHeaderList(headers, method != HttpMethod::Get, headerError);
    if (!headerError.empty()) return refuse(headerError);
    r->headerList = list;

    CURL* e = curl_easy_init();
    if (!e) return refuse("Could not create a transfer");
    r->easy = e;
    // libcurl writes into this buffer during the transfer, so the string must not be resized while
    // the easy handle lives.
    r->errorBuffer.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
    // PumpAll gets the request back from a finished easy handle through this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorBuffer.data());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    // GET passes -1 through as the default; for POST and PUT, -1 becomes 0 (no redirects) and an
    // explicit 3 stays 3.
    ApplyCommonOptions(
        e, r->isFile,
        method == HttpMethod::Get ? r->options.maxRedirects : std::max(0, r->options.maxRedirects),
        r->options.connectTimeoutSeconds, r->options.timeoutSeconds);
    ApplyMethod(e, method, r->requestBody);
    // A fresh connection cannot be a stale one from the pool, and closing it afterwards keeps
    // later requests off it.
    if (r->options.neverResend) {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    // libcurl does not copy the list, so headerList keeps it until the easy handle is gone.
    if (list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    if (curl_multi_add_handle(s.multi, e) != CURLM_OK) return refuse("Could not start the transfer");
    r->inMulti = true;
    return r;
}

// The handle leaves the multi before it is cleaned up, and the header list goes last because the
// handle refers to it. Erasing the serial makes a pump in progress pass over this request.
WebRequest::~WebRequest() {
    State& s = S();
    if (inMulti) curl_multi_remove_handle(s.multi, static_cast<CURL*>(easy));
    if (easy) curl_easy_cleanup(static_cast<CURL*>(easy));
    if (headerList) curl_slist_free_all(static_cast<curl_slist*>(headerList));
    s.live.erase(serial);
}

// Frees the transfer's resources in the destructor's order and clears the fields so that nothing
// is freed twice. It runs no callback and leaves the request in `live`; queuing the callback is
// PumpAll's part.
void WebRequest::Finish(WebResult r, std::string why) {
    State& s = S();
    if (inMulti) {
        curl_multi_remove_handle(s.multi, static_cast<CURL*>(easy));
        inMulti = false;
    }
    if (easy) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
        easy = nullptr;
    }
    if (headerList) {
        curl_slist_free_all(static_cast<curl_slist*>(headerList));
        headerList = nullptr;
    }
    result = r;
    error = std::move(why);
}

void WebRequest::PumpAll() {
    State& s = S();
    // A callback may call this again, and a nested pass would run while the outer one is still
    // walking its list.
    if (s.pumping) return;
    s.pumping = true;
    std::vector<uint64_t> finished;

    for (uint64_t serial : s.startFailed) {
        auto it = s.live.find(serial);
        // The request may have been destroyed or aborted since Send refused it.
        if (it == s.live.end() || it->second->IsDone()) continue;
        it->second->Finish(WebResult::NetworkError, it->second->startError);
        finished.push_back(serial);
    }
    s.startFailed.clear();

    if (!s.live.empty()) {
        int running = 0;
        curl_multi_perform(s.multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            WebRequest* r = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
            if (!r) continue;
            // Copied out now, because Finish removes the handle from the multi, after which `msg`
            // is no longer valid.
            const CURLcode code = msg->data.result;
            CURL* e = static_cast<CURL*>(r->easy);
            curl_off_t length = -1;
            // Asked again at the end because an empty body never reaches OnBody: "Content-Length:
            // 0" sets the size to 0 here.
            if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                length >= 0) {
                r->bytesExpected = length;
            }
            if (code == CURLE_OK) {
                long httpStatus = 0;
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &httpStatus);
                // A file read has no HTTP status, so a whole read counts as 200.
                if (r->isFile) {
                    r->status = 200;
                    r->headersReceived = true;
                } else if (httpStatus > 0) {
                    r->status = static_cast<int>(httpStatus);
                }
                if (r->status >= 400) {
                    std::string text = "HTTP " + std::to_string(r->status);
                    if (!r->reason.empty()) text += " " + r->reason;
                    r->Finish(WebResult::HttpError, std::move(text));
                } else {
                    r->Finish(WebResult::Success, "");
                }
            } else {
                std::string text;
                // Both flags stand for a write error that OnBody caused, so their texts replace
                // libcurl's general one.
                if (r->bodyCapHit) {
                    text = "Response body larger than " + std::to_string(r->options.maxBodyBytes) + " bytes";
                } else if (r->sinkRefused) {
                    text = "The receiver refused the response body";
                } else {
                    text = r->errorBuffer.c_str();
                    if (text.empty()) text = curl_easy_strerror(code);
                }
                r->timedOut = code == CURLE_OPERATION_TIMEDOUT;
                r->Finish(WebResult::NetworkError, std::move(text));
            }
            finished.push_back(r->serial);
        }

        // Read after the transfers moved, so bytes that arrived in this pump count against a
        // stall.
        const double now = MonotonicSeconds();
        const double frameNow = Time::unscaledTime();
        for (auto& [serial, r] : s.live) {
            // Requests finished above, refused or aborted have left the multi, so none is queued
            // twice.
            if (!r->inMulti) continue;
            if (r->options.deadlineSeconds > 0 &&
                frameNow - r->startFrameTime >= r->options.deadlineSeconds) {
                r->timedOut = r->pastDeadline = true;
                char text[160];
                std::snprintf(text, sizeof text,
                              "Took longer than the overall limit of %.4g seconds (%lld bytes received)",
                              static_cast<double>(r->options.deadlineSeconds),
                              static_cast<long long>(r->bytesReceived));
                r->Finish(WebResult::NetworkError, text);
                finished.push_back(serial);
                continue;
            }
            if (!(r->options.stallTimeoutSeconds > 0)) continue;
            // With a limit of 0.2 s and the last byte at 10.0, a pump at 10.1 lets it run and one
            // at 10.3 ends it.
            if (now - r->lastByteTime >= r->options.stallTimeoutSeconds) {
                r->timedOut = true;
                char text[96];
                std::snprintf(text, sizeof text, "No data received for %.3g seconds",
                              static_cast<double>(r->options.stallTimeoutSeconds));
                r->Finish(WebResult::NetworkError, text);
                finished.push_back(serial);
            }
        }
    }

    // Callbacks wait until the walks over the messages and `live` are over, since one may destroy
    // requests or start new ones. Serials are looked up afresh for the same reason.
    for (uint64_t serial : finished) {
        auto it = s.live.find(serial);
        if (it == s.live.end()) continue;
        WebRequest* r = it->second;
        // Moved out first, so that a callback that destroys its request does not destroy the
        // function being run.
        auto callback = std::move(r->done);
        r->done = nullptr;
        if (!callback) continue;
        RunGuarded([&] { callback(*r); }, [&] { return "the done callback of a web request to " + r->url; });
    }
    s.pumping = false;
}

void WebRequest::WaitForActivity(int maxMilliseconds) {
    State& s = S();
    // A refused start is already waiting for the next pump, so there is nothing to wait for.
    if (!s.startFailed.empty() || maxMilliseconds <= 0) return;
    bool any = false;
    double nearest = maxMilliseconds / 1000.0;
    const double now = MonotonicSeconds();
    for (auto& [serial, r] : s.live) {
        if (!r->inMulti) continue;
        any = true;
        if (r->options.stallTimeoutSeconds > 0) {
            // Wakes in time for the nearest stall limit: with 20 ms allowed and a 0.5 s limit 0.49
            // s after the last byte, the wait is about 10 ms. An overdue limit gives 0.
            nearest =
                std::min(nearest, std::max(0.0, r->lastByteTime + r->options.stallTimeoutSeconds - now));
        }
    }
    if (!any) return;
    // Rounded up, because 0.4 ms cut to 0 would make the caller's loop spin until the limit is
    // reached.
    curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(std::ceil(nearest * 1000.0)), nullptr);
}

int WebRequest::ActiveCount() {
    State& s = S();
    int n = 0;
    // Finished requests stay in `live` until destroyed, so they are left out by state; a refused
    // one counts until the pump reports it.
    for (auto& [serial, r] : s.live) n += r->IsDone() ? 0 : 1;
    return n;
}

}  // namespace Engine::Web
