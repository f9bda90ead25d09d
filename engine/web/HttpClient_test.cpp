/*
 * Exercises HttpClient over real sockets against a local server that the fixture starts for each
 * test. The handlers reflect or check what they received, so the client's answer shows what was
 * really sent. One test covers successful GET and PUT calls; the other covers an HTTP error, a
 * broken transfer, a time-out and a rejected header.
 */
#include "engine/web/HttpClient.h"

#include <gtest/gtest.h>

#include "tests/support/LoopbackServer.h"
#include "tests/support/RawCaptureServer.h"

namespace Engine::Web {
namespace {
using Engine::Testing::LoopbackAnswer;
using Engine::Testing::LoopbackFault;
using Engine::Testing::LoopbackRequest;
using Engine::Testing::LoopbackServer;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Handle("GET", "/issues.json", [](const LoopbackRequest& r) {
            LoopbackAnswer a;
            a.body = "{\"key\":\"" + r.Header("X-Redmine-API-Key") + "\",\"q\":\"" + r.target + "\"}";
            a.headers = {{"X-Total", "3"}};
            return a;
        });
        // Answers 204 only when both body and Content-Type arrive intact, else 422, so the status
        // alone proves the PUT was sent correctly.
        server.Handle("PUT", "/issues/7.json", [](const LoopbackRequest& r) {
            LoopbackAnswer a;
            a.status =
                r.body == "{\"issue\":{}}" && r.Header("Content-Type") == "application/json" ? 204 : 422;
            return a;
        });
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server.Start());
    }
    LoopbackServer server;
};

TEST_F(HttpClientTest, GetAndPutCarryHeadersAndBody) {
    HttpResponse get =
        HttpClient::Get(server.BaseUrl() + "/issues.json?limit=2", {{"X-Redmine-API-Key", "k1"}});
    EXPECT_TRUE(get.Ok());
    EXPECT_EQ(200, get.status);
    EXPECT_EQ("{\"key\":\"k1\",\"q\":\"/issues.json?limit=2\"}", get.body);
    // The server sends "X-Total"; the lower-case look-up also checks that case is ignored.
    EXPECT_EQ("3", get.headers.Get("x-total"));

    HttpResponse put = HttpClient::Put(server.BaseUrl() + "/issues/7.json", "{\"issue\":{}}",
                                       {{"Content-Type", "application/json"}});
    EXPECT_TRUE(put.Ok());
    EXPECT_EQ(204, put.status);
    EXPECT_TRUE(put.body.empty());
    for (const auto& r : server.Requests()) EXPECT_FALSE(r.HasHeader("Expect"));
}

TEST_F(HttpClientTest, ErrorsAreReportedNotThrown) {
    server.SetFault("/issues.json", LoopbackFault{.status = 401, .count = 1});
    HttpResponse denied = HttpClient::Get(server.BaseUrl() + "/issues.json");
    // An error status is still a completed exchange: Ok() is false, yet status and body are kept.
    EXPECT_TRUE(denied.completed);
    EXPECT_FALSE(denied.Ok());
    EXPECT_EQ(401, denied.status);
    EXPECT_EQ("HTTP 401 Unauthorized", denied.error);
    EXPECT_FALSE(denied.body.empty());

    server.SetFault("/issues.json", LoopbackFault{.cutAfterBytes = 3, .count = 1});
    HttpResponse cut = HttpClient::Get(server.BaseUrl() + "/issues.json");
    EXPECT_FALSE(cut.completed);
    EXPECT_FALSE(cut.error.empty());

    server.SetFault("/issues.json", LoopbackFault{.stallAfterBytes = 0, .count = 1});
    HttpClientOptions quick;
    // Becomes a total limit of 200 ms, so the stalled answer ends the call quickly instead of
    // after the default 60 seconds.
    quick.timeoutSeconds = 0.2f;
    HttpResponse stalled = HttpClient::Get(server.BaseUrl() + "/issues.json", {}, quick);
    EXPECT_FALSE(stalled.completed);
    EXPECT_TRUE(stalled.timedOut);

    // The line feed would start a second header "X: y". BuildHeaderList refuses it before a handle
    // is created, so no request goes out, and the error names the field without its value.
    HttpResponse injected =
        HttpClient::Get(server.BaseUrl() + "/issues.json", {{"X-Redmine-API-Key", "k\nX: y"}});
    EXPECT_FALSE(injected.completed);
    EXPECT_EQ("Invalid value of header X-Redmine-API-Key", injected.error);
}

}  // namespace
}  // namespace Engine::Web
