/*
 * Drives real transfers against servers on the loopback interface and reads the results from the
 * request object. LoopbackServer answers by path and can be told to misbehave, while
 * RawCaptureServer sends one fixed answer and keeps the bytes it received, for checks on the wire
 * format. Nothing moves unless a test pumps, so each test creates its requests, sets callbacks,
 * and then calls PumpUntilDone or its own loop of WaitForActivity and PumpAll.
 */
#include "engine/web/WebRequest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/web/WebTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawCaptureServer.h"

namespace Engine::Web {
namespace {
using Engine::Testing::LoopbackAnswer;
using Engine::Testing::LoopbackFault;
using Engine::Testing::LoopbackRequest;
using Engine::Testing::LoopbackServer;
using Engine::Testing::RawCaptureServer;
using Testing::PumpUntilDone;

// Gives each test its own server, so faults and recorded requests do not carry over from one test
// to the next.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Handle("GET", "/hello", [](const LoopbackRequest&) {
            LoopbackAnswer a;
            a.body = "hello world";
            a.headers = {{"X-Mixed-Case", "yes"}};
            return a;
        });
        server.Handle("POST", "/echo", [](const LoopbackRequest& r) {
            LoopbackAnswer a;
            a.body = r.body;
            return a;
        });
        server.Handle("PUT", "/echo", [](const LoopbackRequest& r) {
            LoopbackAnswer a;
            a.body = "put:" + r.body;
            return a;
        });
        // Large enough for the cut, stall and cap tests to stop partway through the body.
        server.Handle("GET", "/big", [](const LoopbackRequest&) {
            LoopbackAnswer a;
            a.body = std::string(100000, 'x');
            return a;
        });
        // The target is built when a request arrives, by which time the server has started and
        // BaseUrl can be used. X-Redirect marks this answer, so a test can tell whose headers it
        // sees.
        server.Handle("GET", "/moved", [this](const LoopbackRequest&) {
            LoopbackAnswer a;
            a.status = 302;
            a.headers = {{"Location", server.BaseUrl() + "/hello"}, {"X-Redirect", "1"}};
            return a;
        });
        ASSERT_TRUE(server.Start());
    }
    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
    LoopbackServer server;
};

TEST_F(WebRequestTest, GetDeliversBodyHeadersAndProgressAtThePumpOnly) {
    int calls = 0;
    auto r = WebRequest::Get(Url("/hello"));
    // Setting the callback after Get is early enough, because a request finishes only inside a
    // pump.
    r->OnDone([&](WebRequest&) { ++calls; });
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(WebResult::InProgress, r->Result());
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(WebResult::Success, r->Result());
    EXPECT_EQ(200, r->Status());
    EXPECT_TRUE(r->HeadersReceived());
    EXPECT_EQ("hello world", r->Body());
    EXPECT_EQ("", r->Error());
    // Two spellings, neither of them the server's, show that the lookup ignores case.
    EXPECT_EQ("yes", r->ResponseHeaders().Get("x-mixed-case"));
    EXPECT_EQ("yes", r->ResponseHeaders().Get("X-MIXED-CASE"));
    // "hello world" is 11 bytes, and the announced size must agree with the count.
    EXPECT_EQ(11, r->BytesReceived());
    EXPECT_EQ(11, r->BytesExpected());
    EXPECT_FLOAT_EQ(1.0f, r->DownloadProgress());
    // The pump moved the callback out when it ran it, so another pump must not call it again.
    WebRequest::PumpAll();
    EXPECT_EQ(1, calls);
}

TEST_F(WebRequestTest, PostAndPutSendTheRawBody) {
    // The length is given because the bytes include two NULs; without it the string would end
    // after two bytes instead of 17.
    const std::string bytes("\x1f\x8b\0\xff binary\r\n\0end", 17);
    auto post = WebRequest::Post(Url("/echo"), bytes, {{"Content-Type", "application/json"}});
    // Both transfers share the multi handle, so pumping for the first one advances this one too.
    auto put = WebRequest::Put(Url("/echo"), "abc");
    ASSERT_TRUE(PumpUntilDone(*post));
    ASSERT_TRUE(PumpUntilDone(*put));
    EXPECT_EQ(bytes, post->Body());
    EXPECT_EQ("put:abc", put->Body());
    auto seen = server.Requests();
    ASSERT_EQ(2u, seen.size());
    // libcurl can add Expect to larger uploads by itself, so its absence is checked on what the
    // server saw.
    for (const auto& req : seen) {
        EXPECT_FALSE(req.HasHeader("Expect"));
        EXPECT_FALSE(req.HasHeader("Content-Encoding"));
    }
}

TEST(WebRequestWire, HeadersGoInTheGivenOrderWithNothingAdded) {
    RawCaptureServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    ASSERT_TRUE(raw.Start());
    // A body past 1 KiB is where libcurl would start sending "Expect: 100-continue".
    const std::string body(2 * 1024 * 1024, 'b');
    // The order is neither alphabetical nor grouped in any way, so sorting the headers on the way
    // out would show.
    auto r = WebRequest::Post(raw.BaseUrl() + "/api/", body,
                              {{"Content-Type", "application/json"},
                               {"Accept-Encoding", "gzip"},
                               {"hash", "00ff"},
                               {"sid", "s1"},
                               {"Empty", ""}});
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::Success, r->Result());
    const std::string captured = raw.Captured();
    const std::string head = RawCaptureServer::HeadOf(captured);
    // Position 0 means the request line comes first and names the path unchanged.
    EXPECT_EQ(0u, head.find("POST /api/ HTTP/1.1\r\n"));
    const size_t ct = head.find("\r\nContent-Type: application/json\r\n");
    const size_t ae = head.find("\r\nAccept-Encoding: gzip\r\n");
    const size_t hash = head.find("\r\nhash: 00ff\r\n");
    const size_t sid = head.find("\r\nsid: s1\r\n");
    ASSERT_NE(std::string::npos, ct) << head;
    ASSERT_NE(std::string::npos, ae) << head;
    ASSERT_NE(std::string::npos, hash) << head;
    ASSERT_NE(std::string::npos, sid) << head;
    // Increasing offsets in the captured head prove the order on the wire.
    EXPECT_LT(ct, ae);
    EXPECT_LT(ae, hash);
    EXPECT_LT(hash, sid);
    // libcurl drops a header written as "Name:" with nothing after it, so an empty value needs its
    // own form to be sent at all.
    EXPECT_NE(std::string::npos, head.find("\r\nEmpty:")) << head;
    EXPECT_EQ(std::string::npos, head.find("Expect")) << head;
    // This is the content type libcurl gives a POST by default; the caller's must stand alone.
    EXPECT_EQ(std::string::npos, head.find("x-www-form-urlencoded")) << head;
    // The full 2 MiB must arrive unchanged, even though the upload takes many writes.
    EXPECT_EQ(body, RawCaptureServer::BodyOf(captured));
}

TEST(WebRequestWire, NoDefaultContentTypeAndNoDecodingOfTheAnswer) {
    // The answer claims gzip but holds other bytes: they must arrive as sent.
    RawCaptureServer raw(
        "HTTP/1.1 200 OK\r\ncontent-encoding: gzip\r\nzelkf_result: 0\r\nContent-Length: 5\r\nConnection: "
        "close\r\n\r\nplain");
    ASSERT_TRUE(raw.Start());
    auto r = WebRequest::Post(raw.BaseUrl() + "/", "x");
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::Success, r->Result());
    // Decoding would fail on these five bytes, so getting them back shows that none was tried.
    EXPECT_EQ("plain", r->Body());
    EXPECT_EQ("0", r->ResponseHeaders().Get("ZelkF_RESULT"));
    // No type was given for this POST, so none may appear on the wire.
    EXPECT_EQ(std::string::npos, RawCaptureServer::HeadOf(raw.Captured()).find("Content-Type"));
}

TEST_F(WebRequestTest, ErrorStatusesKeepBodyAndHeaders) {
    // Only the status is changed; the handler's body and header still come along, which is what
    // the checks below rely on.
    server.SetFault("/hello", LoopbackFault{.status = 500});
    auto r = WebRequest::Get(Url("/hello"));
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::HttpError, r->Result());
    EXPECT_TRUE(r->IsHttpError());
    EXPECT_FALSE(r->IsNetworkError());
    EXPECT_EQ(500, r->Status());
    EXPECT_EQ("hello world", r->Body());
    EXPECT_EQ("yes", r->ResponseHeaders().Get("X-Mixed-Case"));
    // The text joins the number with the reason phrase from the status line.
    EXPECT_EQ("HTTP 500 Internal Server Error", r->Error());

    // A path without a handler is answered with 404, which is an HTTP error and not a network
    // error.
    auto missing = WebRequest::Get(Url("/nothing-here"));
    ASSERT_TRUE(PumpUntilDone(*missing));
    EXPECT_EQ(404, missing->Status());
    EXPECT_TRUE(missing->IsHttpError());
}

TEST_F(WebRequestTest, TransportFailuresAreToldApart) {
    // `headers` and `received` are what sets the two failures apart: a drop leaves nothing, while
    // a cut leaves a status and 1000 of the 100000 bytes.
    struct Case {
        const char* name;
        LoopbackFault fault;
        bool headers;
        int64_t received;
    };
    const Case cases[] = {
        {"drop", LoopbackFault{.drop = true}, false, 0},
        {"cut", LoopbackFault{.cutAfterBytes = 1000}, true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault("/big", c.fault);
        auto r = WebRequest::Get(Url("/big"));
        ASSERT_TRUE(PumpUntilDone(*r));
        EXPECT_EQ(WebResult::NetworkError, r->Result());
        EXPECT_TRUE(r->IsNetworkError());
        EXPECT_FALSE(r->IsTimedOut());
        EXPECT_EQ(c.headers, r->HeadersReceived());
        EXPECT_EQ(c.received, r->BytesReceived());
        EXPECT_FALSE(r->Error().empty());
        // With the header block in, the status and the announced size survive the failure, so a
        // caller can see how much is missing.
        if (c.headers) {
            EXPECT_EQ(200, r->Status());
            EXPECT_EQ(100000, r->BytesExpected());
        }
    }

    // Nobody listens on a port just given back.
    LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    // The address is taken while the server still runs, then used after Stop.
    const std::string url = closed.BaseUrl() + "/";
    closed.Stop();
    auto refused = WebRequest::Get(url);
    ASSERT_TRUE(PumpUntilDone(*refused));
    EXPECT_TRUE(refused->IsNetworkError());
    EXPECT_FALSE(refused->HeadersReceived());
}

// The total limit is enforced by libcurl and the stall limit by PumpAll, yet both must look the
// same to the caller: a network error marked as timed out.
TEST_F(WebRequestTest, TotalAndStallTimeOutsEndAStalledAnswer) {
    server.SetFault("/big", LoopbackFault{.stallAfterBytes = 10});
    WebRequestOptions total;
    total.timeoutSeconds = 0.3f;
    WebRequestOptions stall;
    stall.stallTimeoutSeconds = 0.2f;
    for (const auto& options : {total, stall}) {
        auto r = WebRequest::Get(Url("/big"), {}, options);
        ASSERT_TRUE(PumpUntilDone(*r));
        EXPECT_TRUE(r->IsTimedOut());
        EXPECT_EQ(WebResult::NetworkError, r->Result());
        // The ten bytes that came before the stall stay counted.
        EXPECT_EQ(10, r->BytesReceived());
        EXPECT_GE(r->LastByteTime(), r->StartTime());
        // The last byte came before the limit ran out, so its time lies strictly in the past.
        EXPECT_LT(r->LastByteTime(), WebRequest::MonotonicSeconds());
        EXPECT_NE("", r->Error());
    }
}

TEST_F(WebRequestTest, ATrickleKeepsAStallLimitAtBay) {
    // The trickle's 0.02 s is far below the 0.5 s stall limit, which starts anew with each chunk
    // that OnBody accepts.
    server.SetFault("/hello", LoopbackFault{.trickleSeconds = 0.02});
    WebRequestOptions options;
    options.stallTimeoutSeconds = 0.5f;
    auto r = WebRequest::Get(Url("/hello"), {}, options);
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::Success, r->Result());
    EXPECT_EQ("hello world", r->Body());
}

TEST_F(WebRequestTest, AbortEndsWithoutCallbackAndDestroyingInTheCallbackIsSafe) {
    server.SetFault("/big", LoopbackFault{.stallAfterBytes = 0});
    int calls = 0;
    auto stalled = WebRequest::Get(Url("/big"));
    stalled->OnDone([&](WebRequest&) { ++calls; });
    // One pump gets the transfer going, so the abort hits a running request and not an untouched
    // one.
    WebRequest::PumpAll();
    stalled->Abort();
    EXPECT_TRUE(stalled->IsDone());
    EXPECT_TRUE(stalled->IsAborted());
    EXPECT_EQ("Request aborted", stalled->Error());
    // A pump after the abort must not find anything left to report.
    WebRequest::PumpAll();
    EXPECT_EQ(0, calls);

    // One callback frees its own request and the other finished one.
    std::unique_ptr<WebRequest> a = WebRequest::Get(Url("/hello"));
    std::unique_ptr<WebRequest> b = WebRequest::Get(Url("/hello"));
    int seen = 0;
    // Whichever callback runs first frees both requests. If both finished in the same pump, the
    // second serial is no longer found and its callback is skipped, so `seen` stays at 1.
    auto drop = [&](WebRequest&) {
        ++seen;
        a.reset();
        b.reset();
    };
    a->OnDone(drop);
    b->OnDone(drop);
    // Bounded to 500 rounds of at most 20 ms of waiting, about 10 s, so a lost callback fails the
    // test instead of hanging it.
    for (int i = 0; i < 500 && (a || b); ++i) {
        WebRequest::WaitForActivity(20);
        WebRequest::PumpAll();
    }
    EXPECT_EQ(1, seen);
    // Destroyed requests leave the shared map, and the aborted one still held here counts as done.
    EXPECT_EQ(0, WebRequest::ActiveCount());
}

TEST_F(WebRequestTest, RedirectsAreFollowedForGetAndTheLastAnswerCounts) {
    auto r = WebRequest::Get(Url("/moved"));
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(200, r->Status());
    EXPECT_EQ("hello world", r->Body());
    // The 302's own header must be gone, since only the last answer's fields are kept.
    EXPECT_FALSE(r->ResponseHeaders().Has("X-Redirect"));

    WebRequestOptions none;
    // With no redirects allowed, the 302 itself is the final answer, with its headers; being below
    // 400, it is not an error.
    none.maxRedirects = 0;
    auto kept = WebRequest::Get(Url("/moved"), {}, none);
    ASSERT_TRUE(PumpUntilDone(*kept));
    EXPECT_EQ(302, kept->Status());
    EXPECT_EQ("1", kept->ResponseHeaders().Get("x-redirect"));
}

TEST_F(WebRequestTest, RefusedRequestsFailAtTheNextPump) {
    // The first four are refused by Send's own checks. The gopher URL passes those, and its
    // failure comes back through libcurl, but callers see the same result.
    const std::pair<const char*, std::unique_ptr<WebRequest>> cases[] = {
        {"header injection", WebRequest::Get(Url("/hello"), {{"sid", "abc\r\nX-Evil: 1"}})},
        {"bad header name", WebRequest::Get(Url("/hello"), {{"Bad Name", "v"}})},
        {"empty url", WebRequest::Get("")},
        {"file post", WebRequest::Post("file:///etc/hostname", "x")},
        {"unknown scheme", WebRequest::Get("gopher://127.0.0.1/")},
    };
    for (const auto& [name, r] : cases) {
        SCOPED_TRACE(name);
        // Creation never reports a failure, even one already known, so there is still time to set
        // a callback.
        EXPECT_FALSE(r->IsDone());
    }
    for (const auto& [name, r] : cases) ASSERT_TRUE(PumpUntilDone(*r));
    for (const auto& [name, r] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WebResult::NetworkError, r->Result());
        EXPECT_FALSE(r->Error().empty());
    }
    // A refused header must stop the whole request, not just be left out of it.
    EXPECT_EQ(0, server.RequestCount());
}

TEST_F(WebRequestTest, BodyCapAndSinkBoundMemory) {
    WebRequestOptions capped;
    capped.maxBodyBytes = 1000;
    auto r = WebRequest::Get(Url("/big"), {}, capped);
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::NetworkError, r->Result());
    // The chunk that would cross the cap is dropped whole, so the body can be shorter than 1000
    // bytes, or even empty.
    EXPECT_LE(r->Body().size(), 1000u);
    EXPECT_EQ("Response body larger than 1000 bytes", r->Error());

    size_t sunk = 0;
    WebRequestOptions sink;
    // Returning true accepts the chunk; false would end the transfer as a network error.
    sink.onData = [&](std::string_view chunk) {
        sunk += chunk.size();
        return true;
    };
    auto s = WebRequest::Get(Url("/big"), {}, sink);
    ASSERT_TRUE(PumpUntilDone(*s));
    EXPECT_EQ(WebResult::Success, s->Result());
    EXPECT_EQ(100000u, sunk);
    // With a sink set, the request keeps no copy of the body, but the bytes are still counted.
    EXPECT_TRUE(s->Body().empty());
    EXPECT_EQ(100000, s->BytesReceived());
}

TEST(WebRequestFile, FileUrlsAreReadWithGet) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("web-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "a.bin", std::ios::binary) << std::string("bundle\0bytes", 12); }
    // The path is absolute and starts with a slash, so the URL has three slashes and an empty
    // host.
    auto r = WebRequest::Get("file://" + (dir / "a.bin").string());
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(WebResult::Success, r->Result());
    EXPECT_EQ(200, r->Status());
    // Six letters, a NUL and five letters make 12 bytes; a read that stopped at the NUL would give
    // 6.
    EXPECT_EQ(std::string("bundle\0bytes", 12), r->Body());
    EXPECT_EQ(12, r->BytesExpected());

    // A missing file is a failed transfer, so it ends as a network error and not as a 404.
    auto missing = WebRequest::Get("file://" + (dir / "none.bin").string());
    ASSERT_TRUE(PumpUntilDone(*missing));
    EXPECT_EQ(WebResult::NetworkError, missing->Result());
    EXPECT_FALSE(missing->Error().empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Engine::Web
