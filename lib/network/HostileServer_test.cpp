// Answers no well-behaved server gives: the client must fail them cleanly, with bounded memory.
#include <gtest/gtest.h>

#include "engine/base/Gzip.h"
#include "lib/network/NetworkTestSupport.h"
#include "lib/network/SessionCommands.h"

namespace Zelk::Network {
namespace {
using Engine::Testing::LoopbackAnswer;
using Engine::Testing::LoopbackRequest;
using Engine::Testing::LoopbackServer;
using Testing::InitialKey;

struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// A signed, sealed answer under `key` with result `result`.
Reply Sealed(const std::string& json, const std::string& key = InitialKey, const std::string& result = "0") {
    Reply r;
    r.body = Dev::DevServer::Seal(json, key);
    r.headers = {{"ZelkF_RESULT", result}, {"ZelkFHASH", Dev::DevServer::Sign(r.body, key)}};
    return r;
}
// Signs the body as it is, without sealing it, so bytes that are no valid envelope still pass the
// hash check and fail at a later stage.
Reply Signed(std::string body, const std::string& result = "0") {
    Reply r;
    r.body = std::move(body);
    r.headers = {{"ZelkF_RESULT", result}, {"ZelkFHASH", Dev::DevServer::Sign(r.body, InitialKey)}};
    return r;
}

class HostileServerTest : public Testing::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // Answers a POST to any path with the current reply. It is copied under the mutex that
        // Answer also takes, so a request cannot see a half-replaced reply.
        hostile.Handle("POST", R"(/.+)", [this](const LoopbackRequest&) {
            std::lock_guard<std::mutex> lock(mutex);
            LoopbackAnswer a;
            a.status = reply.status;
            a.headers = reply.headers;
            a.body = reply.body;
            return a;
        });
        ASSERT_TRUE(hostile.Start());
        // The port is read after Start, so the client is pointed at the server that is now
        // listening.
        UseConfig(Testing::MakeConfig("127.0.0.1:" + std::to_string(hostile.Port()), 5, 0));
    }
    void Answer(Reply r) {
        std::lock_guard<std::mutex> lock(mutex);
        reply = std::move(r);
    }
    LoopbackServer hostile;
    std::mutex mutex;
    Reply reply;
};

TEST_F(HostileServerTest, EachMalformedAnswerEndsInItsType) {
    const std::string json = R"({"timestamp":5,"message":"m","data":{"url_update":"u"}})";
    Reply lower = Sealed(json);
    // The new list is built in full before the assignment replaces the old one, so reading the
    // hash from headers[1] on the right-hand side is valid.
    lower.headers = {{"zelkf_result", "0"}, {"zelkfhash", lower.headers[1].second}};
    Reply encoded = Sealed(json);
    encoded.headers.emplace_back("Content-Encoding", "gzip");
    Reply http500 = Sealed(json);
    http500.status = 500;
    // Same status as the case before, but a non-zero result: the server's own code then decides
    // the error, not the HTTP status.
    Reply http500Coded = Sealed(json, InitialKey, "20001");
    http500Coded.status = 500;
    std::string base64;
    Engine::Gzip::Decompress(Dev::DevServer::Seal(json, InitialKey), 1 << 20, base64);

    // The order of entries matters: the entry at index 2 has its first header, the result, erased
    // after the table. An entry inserted above it, or a different header order in Signed, would
    // make that erase hit the wrong data.
    struct Case {
        const char* name;
        Reply reply;
        ClientErrorType type;  // None: success
        // Type None with id 0 is success. None with another id, such as 20001, is an error
        // reported by the server, for which the client has no type of its own.
        int errorId;
    } cases[] = {
        {"lower-case header names", lower, ClientErrorType::None, 0},
        {"an extra Content-Encoding", encoded, ClientErrorType::None, 0},
        {"no result header", Signed(Dev::DevServer::Seal(json, InitialKey), ""),
         ClientErrorType::InvalidResponseHeader, 7},
        {"a result that is not a number", Sealed(json, InitialKey, "0x0"),
         ClientErrorType::InvalidResponseHeader, 7},
        {"result 0 with HTTP 500", http500, ClientErrorType::WWW, 3},
        {"result 20001 with HTTP 500", http500Coded, ClientErrorType::None, 20001},
        {"truncated Base64", Signed(Engine::Gzip::Compress(base64.substr(0, base64.size() - 3))),
         ClientErrorType::FailedDecrypt, 10},
        {"invalid UTF-8", Sealed("{\"message\":\"\xc3\x28\"}"), ClientErrorType::FailedParse, 11},
        {"a member of the wrong type", Sealed(R"({"timestamp":"soon"})"), ClientErrorType::FailedParse, 11},
        {"an integer out of range", Sealed(R"({"timestamp":18446744073709551615})"),
         ClientErrorType::FailedParse, 11},
        // Cut at the cap (a transport error), then the body does not verify: the decode error wins.
        {"a huge body", Signed(std::string(NetworkManager::MaxResponseBodyBytes + 1, 'x')),
         ClientErrorType::InvalidResponseHash, 8},
    };
    // An empty result header value reads as absent.
    cases[2].reply.headers.erase(cases[2].reply.headers.begin());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.reply);
        // Held here so that the parsed response can still be read from the command after Run
        // returns.
        auto gate = std::make_shared<GateOpen>();
        auto o = Run(gate);
        // Each run must end in exactly one callback, whether success or error.
        ASSERT_EQ(1, o->Calls());
        if (c.type == ClientErrorType::None && c.errorId == 0) {
            EXPECT_EQ(1, o->succeeded) << (o->exception ? o->exception->what() : "");
            EXPECT_EQ("u", gate->ResponseData()->UrlUpdate());
            continue;
        }
        ASSERT_EQ(1, o->errors);
        EXPECT_EQ(c.type, o->exception->ClientErrorType()) << o->exception->what();
        EXPECT_EQ(c.errorId, o->exception->ErrorId());
    }
}

TEST_F(HostileServerTest, ASessionIdThatCouldSplitAHeaderIsRefused) {
    Answer(Sealed(R"({"data":{"sessionid":"good-1","shared_key":"K0123456789abcdefghijklmnopqrstuvwxyz"}})"));
    ASSERT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
    EXPECT_EQ("good-1", NetworkManager::Instance()->Activity().SessionId());
    // The first answer also replaced the shared key, so the answers that follow must be sealed and
    // signed with the new one to be accepted.
    const std::string key = NetworkManager::Instance()->Activity().SharedKey();
    // The explicit length of 4 keeps the NUL in the string; built from the literal alone, it would
    // end at "nul" and be harmless.
    for (const std::string& bad :
         {std::string("evil\r\nX-Injected: 1"), std::string("tab\there"), std::string("nul\0", 4)}) {
        // dump() escapes the control characters, so the JSON is valid and the raw characters
        // appear only once the client has parsed it.
        const nlohmann::json answer = {{"data", {{"sessionid", bad}}}};
        Answer(Sealed(answer.dump(), key));
        const size_t before = errors.size();
        auto o = Run(std::make_shared<GateOpen>());
        // A refused id does not fail the command. The answer counts as a success, the earlier id
        // stays, and exactly one error is recorded.
        EXPECT_EQ(1, o->succeeded) << (o->exception ? o->exception->what() : "");
        EXPECT_EQ("good-1", NetworkManager::Instance()->Activity().SessionId());
        EXPECT_EQ(before + 1, errors.size());
    }
    EXPECT_EQ(std::string::npos, Readable().find("X-Injected"));
}

TEST_F(HostileServerTest, AnUnsignedBreakOfTheSharedKeyKeepsTheSession) {
    const std::string sessionKey = "Session0Key0For0The0Hostile0Test0abcdefghijklmnopqrstuvwxyz0123";
    NetworkManager::Instance()->Activity().Update(sessionKey, "sid-9", 1);
    // Signed with the session key, not the initial one: anyone on the path could send this.
    Answer(Sealed(R"({"message":"bye"})", sessionKey, "85001"));
    auto o = Run(std::make_shared<GateOpen>());
    // For result 85001 the hash is checked against the initial key, even while a session key is in
    // use. A signature made with the session key therefore fails, and id and key stay as they
    // were.
    ASSERT_EQ(1, o->errors);
    EXPECT_EQ(ClientErrorType::InvalidResponseHash, o->exception->ClientErrorType());
    EXPECT_EQ("sid-9", NetworkManager::Instance()->Activity().SessionId());
    EXPECT_EQ(sessionKey, NetworkManager::Instance()->Activity().SharedKey());
    // Signed with the initial key: the session is dropped before the body is read.
    Answer(Sealed(R"({"message":"bye"})", InitialKey, "85001"));
    o = Run(std::make_shared<GateOpen>());
    ASSERT_EQ(1, o->errors);
    EXPECT_EQ(ErrorLevel::BreakSharedKey, o->exception->ErrorLevel());
    EXPECT_EQ("bye", o->exception->Message());
    EXPECT_EQ("", NetworkManager::Instance()->Activity().SessionId());
}

}  // namespace
}  // namespace Zelk::Network

namespace Zelk::Network {
namespace {

// The nine-character key is accepted with the first answer and causes trouble only when the next
// request has to encrypt with it, which takes 32 characters.
TEST_F(HostileServerTest, AShortSessionKeyFailsTheNextRequestBeforeAnythingIsSent) {
    Answer(Sealed(R"({"data":{"sessionid":"s-1","shared_key":"too short"}})"));
    ASSERT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
    // Counted after the first request, so an equal count at the end shows that the second one
    // never reached the server.
    const int before = hostile.RequestCount();
    auto o = Run(std::make_shared<GateOpen>());
    ASSERT_EQ(1, o->errors);
    EXPECT_EQ(ClientErrorType::FailedEncrypt, o->exception->ClientErrorType());
    EXPECT_EQ(ErrorLevel::Critical, o->exception->ErrorLevel());
    EXPECT_EQ(before, hostile.RequestCount());
    // The single event belongs to the first request; the failed one adds none.
    EXPECT_TRUE(Events("netResponse").size() == 1u);
}

}  // namespace
}  // namespace Zelk::Network
