// The page's requests: the browser's own fetch machinery (emscripten_fetch), reported to the frame
// loop at the next PumpAll, as the desktop's transfers are. The browser follows redirects itself and
// adds its own headers (Origin, User-Agent, ...); time-outs are checked at every pump.
#include "engine/web/WebRequest.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Time.h"

namespace Engine::Web {

namespace {
struct State {
    // Plain pointers to requests that the callers own: Send adds an entry and the destructor
    // removes it, so no entry outlives its request.
    std::map<uint64_t, WebRequest*> live;
    // Transfers the browser ended (by serial; the request may be gone by the next pump).
    std::vector<uint64_t> ended;
    // Counts up and is not reused, so a serial left over from a destroyed request finds nothing in
    // live.
    uint64_t nextSerial = 1;
    // True while PumpAll runs, so that a done callback which pumps again returns at once.
    bool pumping = false;
};
State& S() {
    static State s;
    return s;
}

// What the browser's callbacks leave for the next pump. Owned by the fetch until it is closed.
struct Transfer {
    uint64_t serial = 0;
    std::vector<std::string> headerText;
    // Points into headerText: name, value, name, value, then a closing null.
    std::vector<const char*> headerPointers;
    std::string method;
    bool ended = false;
};

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && HttpHeaders::NameEquals(s.substr(0, prefix.size()), prefix);
}

// True for a name made only of visible ASCII without separators: "X-Id" passes, "X Id" fails on
// the space. Bytes are read as unsigned char, so those from 0x80 up are refused rather than
// compared as negative numbers.
bool IsToken(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
            return false;
    return true;
}
}  // namespace

struct WebRequest::Impl {
    // Serves success and failure alike. It only notes the serial; Complete reads the outcome from
    // the fetch at the next pump, so no done callback runs from here. The flag keeps a transfer
    // from being noted twice.
    static void OnEnd(emscripten_fetch_t* fetch) {
        auto* t = static_cast<Transfer*>(fetch->userData);
        if (t->ended) return;
        t->ended = true;
        S().ended.push_back(t->serial);
    }
    static void OnProgress(emscripten_fetch_t* fetch) {
        auto* t = static_cast<Transfer*>(fetch->userData);
        auto it = S().live.find(t->serial);
        if (it == S().live.end()) return;
        WebRequest* r = it->second;
        if (fetch->totalBytes > 0) r->bytesExpected = static_cast<int64_t>(fetch->totalBytes);
        const auto now = static_cast<int64_t>(fetch->dataOffset + fetch->numBytes);
        // Only growth counts as activity: an event that repeats the same byte count does not push
        // back the stall limit.
        if (now > r->bytesReceived) {
            r->bytesReceived = now;
            r->lastByteTime = MonotonicSeconds();
        }
    }

    // The ended transfer's response into the request, then the result.
    static void Complete(WebRequest& r) {
        // Whatever the request needs is copied out before Finish, which closes the fetch and frees
        // its memory.
        auto* fetch = static_cast<emscripten_fetch_t*>(r.easy);
        r.status = fetch->status;
        if (fetch->status == 0) {
            r.Finish(WebResult::NetworkError, "The browser could not reach the server");
            return;
        }
        r.headersReceived = true;
        size_t length = emscripten_fetch_get_response_headers_length(fetch);
        std::string raw(length + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
        raw.resize(length);
        // Splits at line ends, then at the first colon: "Age: 10" gives "Age" and "10", and a
        // value may hold further colons. Lines without a colon are skipped. A last line without a
        // newline puts start past the size, which ends the loop.
        for (size_t start = 0; start < raw.size();) {
            size_t end = raw.find('\n', start);
            if (end == std::string::npos) end = raw.size();
            std::string_view line(raw.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                r.responseHeaders.Add(std::string(line.substr(0, colon)), std::string(value));
            }
            start = end + 1;
        }
        r.reason = fetch->statusText;
        std::string_view data(fetch->data, static_cast<size_t>(fetch->numBytes));
        r.bytesReceived = static_cast<int64_t>(data.size());
        if (r.bytesExpected < 0) r.bytesExpected = r.bytesReceived;
        // The fetch loads the whole body into memory, so onData gets it in one call, or no call
        // when it is empty. In this case body stays unset and maxBodyBytes is not applied.
        if (r.options.onData) {
            if (!data.empty() && !r.options.onData(data)) {
                r.sinkRefused = true;
                r.Finish(WebResult::NetworkError, "The body was refused");
                return;
            }
        } else if (r.options.maxBodyBytes > 0 && data.size() > r.options.maxBodyBytes) {
            // The limit itself is still allowed: with 100, a body of 100 bytes passes and one of
            // 101 ends here. A limit of 0 means none.
            r.bodyCapHit = true;
            r.Finish(WebResult::NetworkError, "The body is longer than the limit");
            return;
        } else {
            r.body.assign(data);
        }
        // Headers and body are already filled in, so the caller can still read what came with a
        // 404. With the reason "Not Found" the error reads "HTTP 404 Not Found".
        if (r.status >= 400)
            r.Finish(WebResult::HttpError,
                     "HTTP " + std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason));
        else
            r.Finish(WebResult::Success, "");
    }
};

double WebRequest::MonotonicSeconds() {
    return emscripten_get_now() / 1000.0;
}

// Returns a request even when it cannot start; the refusal is then reported by the next PumpAll,
// so callers have one way to learn of failure and time to set done first.
std::unique_ptr<WebRequest> WebRequest::Send(HttpMethod method, std::string url, std::string body,
                                             HttpHeaders headers, WebRequestOptions options) {
    State& s = S();
    std::unique_ptr<WebRequest> r(new WebRequest());
    r->serial = s.nextSerial++;
    r->method = method;
    r->url = std::move(url);
    r->requestBody = std::move(body);
    r->options = std::move(options);
    // Two clocks: timeoutSeconds and stallTimeoutSeconds are measured on the monotonic one,
    // deadlineSeconds on the frame clock.
    r->startTime = r->lastByteTime = MonotonicSeconds();
    r->startFrameTime = Time::unscaledTime();
    s.live[r->serial] = r.get();
    // Leaves easy null, which tells PumpAll to finish the request with startError. The request
    // must already be in live to be found there.
    auto refuse = [&](std::string why) {
        r->startError = std::move(why);
        s.ended.push_back(r->serial);
        return std::move(r);
    };
    if (r->url.empty()) return refuse("Empty URL");
    // A page reads its own files from its site; the data folder is read through the file seam.
    r->isFile = StartsWithNoCase(r->url, "file://");
    if (r->isFile) return refuse("file:// URLs cannot be read in a page");

    auto transfer = std::make_unique<Transfer>();
    transfer->serial = r->serial;
    for (const auto& [name, value] : headers.Fields()) {
        // The explicit length of 3 keeps the NUL in the set of refused characters; without it the
        // view would stop at CR and LF.
        if (!IsToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return refuse("Header field '" + name + "' is not allowed");
        transfer->headerText.push_back(name);
        transfer->headerText.push_back(value);
    }
    // Pointers are taken only once headerText is complete, because a growing vector moves its
    // strings.
    for (const auto& t : transfer->headerText) transfer->headerPointers.push_back(t.c_str());
    transfer->headerPointers.push_back(nullptr);
    transfer->method = method == HttpMethod::Get ? "GET" : method == HttpMethod::Post ? "POST" : "PUT";

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", transfer->method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = transfer->headerPointers.data();
    // The fetch reads the body from this memory while it runs, so requestBody must stay unchanged
    // until the request is done.
    if (method != HttpMethod::Get) {
        attr.requestData = r->requestBody.data();
        attr.requestDataSize = r->requestBody.size();
    }
    attr.onsuccess = &Impl::OnEnd;
    attr.onerror = &Impl::OnEnd;
    attr.onprogress = &Impl::OnProgress;
    attr.userData = transfer.get();
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, r->url.c_str());
    // On failure the unique_ptr still owns the transfer and frees it; only a started fetch hands
    // it over to headerList.
    if (!fetch) return refuse("Could not start the transfer");
    r->easy = fetch;
    r->headerList = transfer.release();
    r->inMulti = true;
    return r;
}

WebRequest::~WebRequest() {
    if (!IsDone()) Finish(WebResult::Aborted, "Request aborted");
    S().live.erase(serial);
}

// Ends a request in whatever state it is and records the result. It does not call done; PumpAll
// does that, so a request aborted by its destructor ends without a callback.
void WebRequest::Finish(WebResult r, std::string why) {
    if (easy) {
        // Closing a running fetch aborts it; its callbacks do not come after this.
        emscripten_fetch_close(static_cast<emscripten_fetch_t*>(easy));
        easy = nullptr;
    }
    // Deleted after the close, since the fetch's userData points to it and closing a running fetch
    // can still call OnEnd.
    delete static_cast<Transfer*>(headerList);
    headerList = nullptr;
    inMulti = false;
    result = r;
    error = std::move(why);
}

// Works in three steps: ended transfers, then time limits, then callbacks. The callbacks come last
// because they may send or destroy requests, which would change live during the loop over it.
void WebRequest::PumpAll() {
    State& s = S();
    if (s.pumping) return;
    s.pumping = true;
    std::vector<uint64_t> finished;
    std::vector<uint64_t> ended;
    // Serials noted from here on, such as a refused Send in a callback, wait for the next pump.
    ended.swap(s.ended);
    for (uint64_t serial : ended) {
        auto it = s.live.find(serial);
        // A request may have been destroyed, or ended by a time limit, after its serial was noted.
        if (it == s.live.end() || it->second->IsDone()) continue;
        WebRequest* r = it->second;
        if (!r->easy)
            r->Finish(WebResult::NetworkError, r->startError);
        else
            Impl::Complete(*r);
        finished.push_back(serial);
    }
    // Our own limits, at frame resolution.
    const double now = MonotonicSeconds();
    const double frameNow = Time::unscaledTime();
    for (auto& [serial, r] : s.live) {
        if (r->IsDone()) continue;
        const auto& o = r->options;
        // Checked first, so its message wins when several limits have passed. With a limit of 30
        // and a start at 100, the first pump at frame time 130 or later ends the request.
        if (o.deadlineSeconds > 0 && frameNow - r->startFrameTime >= o.deadlineSeconds) {
            r->timedOut = r->pastDeadline = true;
            char text[160];
            std::snprintf(text, sizeof text,
                          "Took longer than the overall limit of %.4g seconds (%lld bytes received)",
                          static_cast<double>(o.deadlineSeconds), static_cast<long long>(r->bytesReceived));
            r->Finish(WebResult::NetworkError, text);
            finished.push_back(serial);
            continue;
        }
        const bool total = o.timeoutSeconds > 0 && now - r->startTime > o.timeoutSeconds;
        // The browser keeps its own connect limit: a page cannot tell connecting from waiting.
        const bool stall = o.stallTimeoutSeconds > 0 && now - r->lastByteTime > o.stallTimeoutSeconds;
        // Until the first byte comes, the stall limit runs from the start. With a stall limit of 5
        // and the last byte at 8, a pump at 13.5 ends the request.
        if (total || stall) {
            r->timedOut = true;
            r->Finish(WebResult::NetworkError, stall ? "No data for too long" : "The request timed out");
            finished.push_back(serial);
        }
    }
    // Each serial is looked up again, because an earlier callback may have destroyed a later
    // request.
    for (uint64_t serial : finished) {
        auto it = s.live.find(serial);
        if (it == s.live.end()) continue;
        WebRequest* r = it->second;
        if (r->done) {
            // Moved out first: the function must outlive the request it may destroy, and it runs
            // once at most.
            auto callback = std::move(r->done);
            r->done = nullptr;
            // May destroy r.
            RunGuarded([&] { callback(*r); },
                       [&] { return "the done callback of a web request to " + r->url; });
        }
    }
    s.pumping = false;
}

void WebRequest::WaitForActivity(int) {
    // The page cannot block: its transfers advance between frames.
}

// A finished request that its owner still holds is not counted; a refused one counts until the
// next pump.
int WebRequest::ActiveCount() {
    int n = 0;
    for (const auto& [serial, r] : S().live)
        if (!r->IsDone()) ++n;
    return n;
}

}  // namespace Engine::Web
