// The manager against the development game server on loopback, frames stepped headless.
#include "lib/network/NetworkManager.h"

#include <gtest/gtest.h>

#include <cctype>

#include "lib/network/EnvelopeReference.h"
#include "lib/network/NetworkTestSupport.h"
#include "lib/network/SessionCommands.h"
#include "tests/support/RawCaptureServer.h"

namespace Zelk::Network {
namespace {
using Dev::DevFault;
using Testing::InitialKey;
using Testing::NetworkTest;
using Testing::Outcome;

// "yyyyMMddtHHmmss+hh:mmfff": digits where digits go.
bool IsActionTime(const std::string& t) {
    // The last five digits are the offset's minutes and the milliseconds run together: in
    // "+09:00123" they are 00 and 123.
    const std::string shape = "ddddddddtdddddd+dd:ddddd";
    // With equal lengths, one index can walk both strings without running past either.
    if (t.size() != shape.size()) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // Each branch asks whether the character is wrong: 'd' wants a digit, '+' takes either
        // sign, and the t and the colon stand for themselves. The cast is needed because isdigit
        // is undefined for negative char values.
        if (shape[i] == 'd'   ? !std::isdigit(static_cast<unsigned char>(c))
            : shape[i] == '+' ? c != '+' && c != '-'
                              : c != shape[i])
            return false;
    }
    return true;
}

// The base fixture supplies the server, the frame harness and two ways to start a command: Run
// steps frames until the outcome is there, while Play only starts the command and leaves the
// stepping to the test.
class NetworkManagerTest : public NetworkTest {
protected:
    // Runs gate/open, user/entry and user/login: the device then holds an account and a session.
    void OpenSession() {
        // The order matters: user/entry creates the account that user/login sends, and each
        // command has finished before the next one starts.
        for (auto command : std::initializer_list<std::shared_ptr<CommandBase>>{
                 std::make_shared<GateOpen>(), std::make_shared<UserEntry>(),
                 std::make_shared<UserLogin>()}) {
            // A failed ASSERT returns from this helper only, so the calling test would go on
            // without a session.
            auto o = Run(command);
            ASSERT_EQ(1, o->succeeded)
                << command->ApiName() << ": " << (o->exception ? o->exception->what() : "");
        }
    }
    NetworkManager& Manager() { return *NetworkManager::Instance(); }
};

// Follows the session through its three steps: gate/open runs without one, user/entry brings an
// account, a session id and a key, and user/login swaps the session id for a new one.
TEST_F(NetworkManagerTest, SessionCommandsOpenASessionAndSaveTheAccount) {
    auto gate = std::make_shared<GateOpen>();
    ASSERT_EQ(1, Run(gate)->succeeded);
    ASSERT_TRUE(gate->ResponseData());
    EXPECT_EQ(server->BaseUrl(), gate->ResponseData()->EpApi());
    EXPECT_EQ("1", gate->ResponseData()->ManifestVer());
    EXPECT_FALSE(NetworkManager::IsEntry());

    auto entry = std::make_shared<UserEntry>();
    ASSERT_EQ(1, Run(entry)->succeeded);
    EXPECT_TRUE(NetworkManager::IsEntry());
    EXPECT_EQ("100001", NetworkManager::SaveData().UserId());
    const std::string sid = Manager().Activity().SessionId();
    EXPECT_FALSE(sid.empty());
    // Client and server must hold the same key for this session, because the hash header of later
    // requests is made with it.
    EXPECT_EQ(server->SessionKey(sid), Manager().Activity().SharedKey());

    // Whatever is set by hand, the saved account is what user/login sends.
    auto login = std::make_shared<UserLogin>();
    login->Body().user.uid = "someone else";
    auto o = Run(login);
    ASSERT_EQ(1, o->succeeded) << (o->exception ? o->exception->what() : "");
    // sid still holds the id from user/entry, so a difference here shows that the login's answer
    // replaced it.
    EXPECT_NE(sid, Manager().Activity().SessionId());

    // Index 0 is gate/open, 1 is user/entry and 2 is user/login. The entry request goes out
    // without a session because its own answer is what brings one.
    const auto seen = server->Requests();
    ASSERT_EQ(3u, seen.size());
    for (const auto& s : seen) EXPECT_TRUE(s.verified) << s.api;
    EXPECT_FALSE(seen[0].hadSession);
    EXPECT_FALSE(seen[1].hadSession);
    EXPECT_TRUE(seen[2].hadSession);
    const auto first = nlohmann::ordered_json::parse(seen[0].json);
    // The order of the keys is part of the check, so the text is parsed as ordered_json. Plain
    // json sorts its keys and would give atime, cver, platform, uuid.
    EXPECT_EQ(R"(["atime","platform","cver","uuid"])", nlohmann::ordered_json([&] {
                                                           std::vector<std::string> k;
                                                           for (auto it = first["api"].begin();
                                                                it != first["api"].end(); ++it)
                                                               k.push_back(it.key());
                                                           return k;
                                                       }())
                                                           .dump());
    EXPECT_EQ(NetworkManager::SaveData().UUID(), first["api"]["uuid"]);
    EXPECT_EQ(-1, first["api"]["platform"]);
    // gate/open has no account to send, yet the user object is still written, empty rather than
    // left out.
    EXPECT_EQ("{}", first["user"].dump());
    const auto third = nlohmann::json::parse(seen[2].json);
    EXPECT_EQ("100001", third["user"]["uid"]);

    const auto succeeded = Events("netSucceeded");
    // One event for each command, in the order of sending: the account and the key arrive with
    // user/entry, the replaced session with user/login.
    ASSERT_EQ(3u, succeeded.size());
    EXPECT_EQ(false, succeeded[0]["accountSaved"]);
    EXPECT_EQ(true, succeeded[1]["accountSaved"]);
    EXPECT_EQ(true, succeeded[1]["keyChanged"]);
    EXPECT_EQ(true, succeeded[2]["sessionChanged"]);
    EXPECT_EQ(false, Events("netRequest")[1]["session"]);
    EXPECT_EQ(true, Events("netRequest")[2]["session"]);

    // The account is in the saved record, not only in memory.
    EXPECT_EQ("100001", NetworkSaveData::Load().UserId());

    // Nothing secret is readable anywhere.
    const std::string readable = Readable();
    // Two session ids are looked for, the current one and the one that user/login replaced.
    for (const std::string& secret :
         {InitialKey, Manager().Activity().SharedKey(), Manager().Activity().SessionId(), sid,
          NetworkSaveData::Load().Password()}) {
        // Searching for an empty string succeeds at position 0, so a secret that was never set
        // would be reported as a leak. This stops first, with the true reason.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(std::string::npos, readable.find(secret)) << "a secret is readable";
    }
    // Shows that the request did reach the log, so the password is absent above because of the
    // mask and not because nothing was logged.
    EXPECT_NE(std::string::npos, readable.find("\"pwd\":\"***\""))
        << "the network log shows the masked request";
}

// The captured bytes are taken apart by the Reference functions, so a mistake made alike in the
// client's encoder and decoder would still show.
TEST_F(NetworkManagerTest, TheWireHasTheHeadersInOrderAndAnEnvelopeOpenSslReads) {
    // This canned answer carries no result header, so the command ends in an error. The outcome is
    // ignored, as the test looks at the sent bytes alone.
    Engine::Testing::RawCaptureServer raw(
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(raw.Start());
    // The whole 64-character key signs the body, while its first 32 characters are the AES key, as
    // the two uses below show.
    const std::string sessionKey(64, 'q');
    // Session and account are set by hand, so user/login can be sent without running gate/open and
    // user/entry first.
    Manager().Activity().Update(sessionKey, "session-7", 0);
    NetworkManager::SaveData().SetUserId("u1");
    NetworkManager::SaveData().SetPassword("p1");
    // The request URL is lower-cased whole.
    NetworkManager::SetBaseApiUrl("HTTP://127.0.0.1:" + std::to_string(raw.Port()) + "/");
    Run(std::make_shared<UserLogin>());
    const std::string captured = raw.Captured();
    const std::string head = Engine::Testing::RawCaptureServer::HeadOf(captured);
    const std::string body = Engine::Testing::RawCaptureServer::BodyOf(captured);
    EXPECT_EQ(0u, head.find("POST /user/login/ HTTP/1.1\r\n")) << head;
    // Each pattern starts and ends with a line break and so matches a whole header line. The
    // expected hash is computed over the body as sent, after compression.
    const size_t ct = head.find("\r\nContent-Type: application/json\r\n"),
                 ae = head.find("\r\nAccept-Encoding: gzip\r\n"),
                 hash = head.find("\r\nhash: " + Testing::Reference::HmacHex(sessionKey, body) + "\r\n"),
                 sid = head.find("\r\nsid: session-7\r\n");
    // npos is the largest size_t, so a missing sid would satisfy hash < sid. Presence is therefore
    // checked before order.
    ASSERT_NE(std::string::npos, ct) << head;
    ASSERT_NE(std::string::npos, ae) << head;
    ASSERT_NE(std::string::npos, hash) << head;
    ASSERT_NE(std::string::npos, sid) << head;
    EXPECT_TRUE(ct < ae && ae < hash && hash < sid);
    // The gzip layer belongs to the application's own envelope, so no Content-Encoding header
    // announces it.
    EXPECT_EQ(std::string::npos, head.find("Expect"));
    EXPECT_EQ(std::string::npos, head.find("Content-Encoding"));
    // Takes the envelope apart from the outside in: gunzip, Base64, then AES. The sender therefore
    // encrypts first and compresses last.
    const std::string json = Testing::Reference::AesDecrypt(
        Testing::Reference::Unbase64(Testing::Reference::Gunzip(body)), sessionKey.substr(0, 32));
    const auto sent = nlohmann::ordered_json::parse(json);
    EXPECT_TRUE(IsActionTime(sent["api"]["atime"])) << json;
    // The time differs from run to run, so it is cut from a copy and the rest is compared exactly.
    // Unlike gate/open, user/login sends no uuid.
    EXPECT_EQ(R"({"api":{"platform":-1,"cver":")" + NetworkManager::ClientVersion() +
                  R"("},"user":{"uid":"u1","pwd":"p1"}})",
              [&] {
                  auto copy = sent;
                  copy["api"].erase("atime");
                  return copy.dump();
              }());
    // The comparison above has lost the place of atime, so its position as the first key is
    // checked on the raw text.
    EXPECT_EQ(0u, json.find(R"({"api":{"atime":")")) << json;
}

TEST_F(NetworkManagerTest, FaultsEndInTheirErrorAfterTheRightNumberOfSends) {
    // With 2 retries, a command that may be retried is sent 1 + 2 = 3 times. The 0.3 s time-out
    // keeps the stall case short.
    UseConfig(Testing::MakeConfig(Testing::HostOf(server->BaseUrl()), 0.3f, 2));
    // For a server result the level is the code divided by 10000, cut toward zero: 85001 gives 8
    // and -20000 gives -2. 9999 would give 0 and is reported as Unknown at level 2 instead. In
    // this table the level 1 cases are the ones sent again. Failures found by the client itself
    // have small ids and no message.
    struct Case {
        const char* fault;
        ClientErrorType type;
        int level;
        int errorId;
        int sends;
        const char* message;
    } cases[] = {
        {"result:20001", ClientErrorType::None, 2, 20001, 1, "fault result 20001"},
        {"result:10001", ClientErrorType::None, 1, 10001, 3, "fault result 10001"},
        {"result:9999", ClientErrorType::Unknown, 2, 9999, 1, "fault result 9999"},
        {"result:-20000", ClientErrorType::None, -2, -20000, 1, "fault result -20000"},
        {"result:85001", ClientErrorType::None, 8, 85001, 1, "fault result 85001"},
        {"badhash", ClientErrorType::InvalidResponseHash, 2, 8, 1, ""},
        {"nohash", ClientErrorType::InvalidResponseHash, 2, 8, 1, ""},
        {"notgzip", ClientErrorType::FailedDecompress, 2, 9, 1, ""},
        {"bomb", ClientErrorType::FailedDecompress, 2, 9, 1, ""},
        {"drop", ClientErrorType::WWW, 1, 3, 3, ""},
        {"stall", ClientErrorType::Timeout, 1, 1, 3, ""},
    };
    for (const auto& c : cases) {
        // The cases share the same checks, so the trace is what tells which fault a failure
        // belongs to.
        SCOPED_TRACE(c.fault);
        // A fault stays set until it is replaced, so the retries of a case meet it too.
        server->SetFault(*DevFault::Parse(c.fault));
        const int64_t before = server->RequestCount();
        // The count and the record run on across the cases, so each case measures from its own
        // starting point.
        const size_t seenBefore = server->Requests().size();
        auto o = Run(std::make_shared<GateOpen>());
        ASSERT_EQ(1, o->errors);
        EXPECT_EQ(0, o->succeeded);
        EXPECT_EQ(c.type, o->exception->ClientErrorType());
        EXPECT_EQ(c.level, static_cast<int>(o->exception->ErrorLevel()));
        EXPECT_EQ(c.errorId, o->exception->ErrorId());
        EXPECT_EQ(c.message, o->exception->Message());
        EXPECT_EQ(c.sends, server->RequestCount() - before);
        // Retries send the very same bytes and headers.
        const auto seen = server->Requests();
        // Compares each retry with the first send of the same case. After a single send the loop
        // has nothing to do.
        for (size_t i = seenBefore + 1; i < seen.size(); ++i) {
            EXPECT_EQ(seen[seenBefore].body, seen[i].body);
            EXPECT_EQ(seen[seenBefore].headers, seen[i].headers);
        }
        harness->Step(2);
        EXPECT_FALSE(NetworkManager::IsConnection());
        EXPECT_FALSE(NetworkManager::IsLoading());
    }
    const auto errorEvents = Events("netError");
    ASSERT_EQ(std::size(cases), errorEvents.size());
    EXPECT_EQ("Timeout", errorEvents.back()["type"]);
    // 10001, drop and stall are retried twice each, which makes 6 events, and 6 / 3 = 2 for each
    // case.
    EXPECT_EQ(2u, Events("netRetry").size() / 3);

    // A delay shorter than the time-out still succeeds.
    server->SetFault(*DevFault::Parse("delay:0.05"));
    EXPECT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
}

TEST_F(NetworkManagerTest, EachLevelReachesItsHandler) {
    std::vector<std::string> fired;
    auto add = [&](NetworkErrorHandler::HandlerEvent& e, const char* name) {
        // name is captured by value because the parameter is gone by the time a handler runs.
        // fired outlives the runs below and is shared by reference.
        e.Add([&fired, name](CommandBase&, const NetworkException&, ContinuationDelegate next,
                             ContinuationDelegate) {
            fired.push_back(name);
            // Without this call the manager would go on waiting for the handler's decision, and
            // Run would not get its outcome.
            next();
        });
    };
    add(NetworkErrorHandler::WarningHandler, "Warning");
    add(NetworkErrorHandler::CriticalHandler, "Critical");
    add(NetworkErrorHandler::OthersHandler, "Others");
    add(NetworkErrorHandler::ClientUpdateHandler, "ClientUpdate");
    add(NetworkErrorHandler::MaintenanceHandler, "Maintenance");
    add(NetworkErrorHandler::BanHandler, "Ban");
    add(NetworkErrorHandler::InquiryHandler, "Inquiry");
    add(NetworkErrorHandler::BreakSharedKeyHandler, "BreakSharedKey");
    add(NetworkErrorHandler::AccountNotFoundHandler, "AccountNotFound");
    // 10001 to 90001 reach the nine handlers in the order they were added. 100001 and -10001 fit
    // none of these levels and fall back to Warning.
    for (int code : {10001, 20001, 30001, 40001, 50001, 60001, 70001, 80001, 90001, 100001, -10001}) {
        server->SetFault(DevFault{DevFault::Kind::Result, 0, code});
        EXPECT_EQ(1, Run(std::make_shared<GateOpen>())->errors) << code;
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Warning", "Critical", "Others", "ClientUpdate", "Maintenance", "Ban",
                                  "Inquiry", "BreakSharedKey", "AccountNotFound", "Warning", "Warning"}),
        fired);
}

TEST_F(NetworkManagerTest, ABreakOfTheSharedKeyDropsTheSessionOnlyWhenSignedWithTheInitialKey) {
    OpenSession();
    ASSERT_FALSE(Manager().Activity().SessionId().empty());
    int handled = 0;
    NetworkErrorHandler::BreakSharedKeyHandler.Add(
        [&](CommandBase&, const NetworkException&, ContinuationDelegate next, ContinuationDelegate) {
            ++handled;
            next();
        });
    // The answer to this fault passes the check against the initial key in NetworkResponse, which
    // then has the session dropped.
    server->SetFault(*DevFault::Parse("breakkey"));
    auto o = Run(std::make_shared<GateOpen>());
    ASSERT_EQ(1, o->errors);
    EXPECT_EQ(ErrorLevel::BreakSharedKey, o->exception->ErrorLevel());
    EXPECT_EQ("session key broken", o->exception->Message());
    EXPECT_EQ(1, handled);
    // Id and key go together: a request without a session id is signed with the initial key, and
    // the gate/open below shows that the client can carry on that way.
    EXPECT_EQ("", Manager().Activity().SessionId());
    EXPECT_EQ(InitialKey, Manager().Activity().SharedKey());
    server->SetFault({});
    EXPECT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
    EXPECT_FALSE(server->Requests().back().hadSession);
}

TEST_F(NetworkManagerTest, OneCommandAtATimeUnderABurst) {
    // Nothing in this test reads Requests(), and RequestCount() works without the recording.
    server->SetRecording(false);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<int> order;
    for (int i = 0; i < 1000; ++i) {
        auto o = std::make_shared<Outcome>();
        // The temporary pointer is gone after this statement, so the network side must hold the
        // command itself until a callback has run.
        std::make_shared<GateOpen>()->Play(
            [o, &order, i] {
                ++o->succeeded;
                order.push_back(i);
            },
            [o](const NetworkException& e) {
                ++o->errors;
                o->exception = e;
            });
        outcomes.push_back(o);
    }
    // Queued on the next frame, sent on the one after.
    EXPECT_TRUE(NetworkManager::Queue().empty());
    harness->Step();
    EXPECT_EQ(1000u, NetworkManager::Queue().size());
    EXPECT_TRUE(Events("netRequest").empty());
    harness->Step();
    // One request goes out although a thousand commands are waiting.
    EXPECT_EQ(1u, Events("netRequest").size());
    ASSERT_TRUE(StepUntil([&] { return order.size() == 1000; }, 60));
    for (const auto& o : outcomes) EXPECT_EQ(1, o->Calls());
    // ASSERT stops at the first misplaced command, where EXPECT could report a thousand of them.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(i, order[i]);
    EXPECT_EQ(1000, server->RequestCount());
    // Each request is answered and released before the next one is built.
    std::string sequence;
    // Two requests in flight at once would show as "qqss" where "qsqs" is expected.
    for (const auto& e : Engine::Trace::Captured()) {
        const std::string name = e.value("event", "");
        if (name == "netRequest") sequence += 'q';
        if (name == "netSucceeded") sequence += 's';
    }
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "qs";
    EXPECT_EQ(expected, sequence);
    EXPECT_FALSE(NetworkManager::IsLoading());
}

TEST_F(NetworkManagerTest, OfflineModeSucceedsOnTheNextFrameWithoutTraffic) {
    // The last argument, false, takes the manager offline, though the development server is still
    // running and could count a stray request.
    UseConfig(Testing::MakeConfig(Testing::HostOf(server->BaseUrl()), 5, 2, false));
    std::vector<int64_t> times;
    NetworkManager::TimeEvent().Add([&](int64_t t) { times.push_back(t); });
    auto gate = std::make_shared<GateOpen>();
    auto o = Play(gate);
    // Success is not reported from inside Play, so a caller can finish its own set-up before the
    // callback runs.
    EXPECT_EQ(0, o->Calls());
    harness->Step();
    EXPECT_EQ(1, o->succeeded);
    // Without an answer there is no server time, yet the event still fires once, with 0. Listeners
    // have to expect that value.
    EXPECT_EQ(std::vector<int64_t>{0}, times);
    // A success callback has to cope with a missing response body in this mode.
    EXPECT_FALSE(gate->ResponseBase());
    harness->Step(3);
    EXPECT_EQ(0, server->RequestCount());
    EXPECT_TRUE(Events("netRequest").empty());
}

TEST_F(NetworkManagerTest, LogOutDropsTheQueueAndALateAnswerActsOnNothing) {
    OpenSession();
    // The delay keeps the first command in flight while LogOut runs.
    server->SetFault(*DevFault::Parse("delay:0.3"));
    std::vector<std::shared_ptr<Outcome>> queued;
    for (int i = 0; i < 3; ++i) queued.push_back(Play(std::make_shared<GateOpen>()));
    // OpenSession has already sent three requests, so the wait is for a rise above this count.
    const int64_t before = server->RequestCount();
    ASSERT_TRUE(StepUntil([&] { return server->RequestCount() > before; }));
    EXPECT_TRUE(NetworkManager::IsConnection());
    NetworkManager::LogOut();
    EXPECT_FALSE(NetworkManager::IsConnection());
    EXPECT_TRUE(NetworkManager::Queue().empty());
    // The number dropped includes the command in flight as well as the two behind it.
    EXPECT_EQ(3, Events("netLogOut").at(0)["dropped"]);
    EXPECT_EQ("", Manager().Activity().SessionId());
    // Long enough for the delayed answer to come back: nothing acts on it.
    const double until = Engine::Web::WebRequest::MonotonicSeconds() + 0.5;
    StepUntil([&] { return Engine::Web::WebRequest::MonotonicSeconds() > until; });
    // Neither callback runs: LogOut drops commands without telling them, so a caller must not
    // count on an outcome after it.
    for (const auto& o : queued) EXPECT_EQ(0, o->Calls());
    server->SetFault({});
    EXPECT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
    EXPECT_FALSE(server->Requests().back().hadSession);
    // A valid signature without a session shows that the id and the key were dropped together.
    EXPECT_TRUE(server->Requests().back().verified);
}

TEST_F(NetworkManagerTest, AnInterruptAbandonsEveryQueuedCommandOnceInOrder) {
    std::vector<ContinuationDelegate> kept;
    NetworkErrorHandler::CriticalHandler.Add([&](CommandBase&, const NetworkException&,
                                                 ContinuationDelegate next, ContinuationDelegate interrupt) {
        // Both continuations are kept beyond their use, to be called again further down.
        kept = {next, interrupt};
        interrupt();
    });
    server->SetFault(*DevFault::Parse("result:20001"));
    std::vector<int> abandoned;
    std::vector<std::shared_ptr<GateOpen>> commands;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_shared<GateOpen>();
        // An abandoned command is signalled by completion without a value, so the first two
        // callbacks must stay silent. sub goes out of scope at the end of each pass and the
        // completions still arrive, so dropping it does not unsubscribe.
        auto sub = c->OnRequestAsObservable<GateOpen>().Subscribe(
            [](const std::shared_ptr<GateOpen>&) { ADD_FAILURE(); },
            [](std::exception_ptr) { ADD_FAILURE(); }, [&abandoned, i] { abandoned.push_back(i); });
        commands.push_back(c);
    }
    ASSERT_TRUE(StepUntil([&] { return abandoned.size() == 3; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), abandoned);
    EXPECT_TRUE(NetworkManager::Queue().empty());
    // Three commands give three netCritical events, while the log-out that the interrupt causes
    // happens once.
    EXPECT_EQ(3u, Events("netCritical").size());
    EXPECT_EQ(1u, Events("netLogOut").size());
    // Continuations are one-shot: late calls are logged and do nothing.
    const size_t warnings = lines.size();
    // The interrupt has settled the matter, so next is spent as well, although it was never called
    // itself.
    kept[0]();
    kept[1]();
    harness->Step(2);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), abandoned);
    // Two more lines, one for each late call.
    EXPECT_EQ(warnings + 2, lines.size());
    EXPECT_EQ(1u, Events("netLogOut").size());
}

TEST_F(NetworkManagerTest, ANextStepCalledTwiceReachesTheErrorCallbackOnce) {
    ContinuationDelegate next;
    // The handler returns without deciding and only stores next, so the test can choose the
    // moment.
    NetworkErrorHandler::CriticalHandler.Add([&](CommandBase&, const NetworkException&,
                                                 ContinuationDelegate n, ContinuationDelegate) { next = n; });
    server->SetFault(*DevFault::Parse("result:20001"));
    auto o = Play(std::make_shared<GateOpen>());
    ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(next); }));
    // Until the handler decides, the manager waits on the command.
    harness->Step(3);
    EXPECT_TRUE(NetworkManager::IsConnection());
    EXPECT_EQ(0, o->Calls());
    next();
    next();
    // No frame is stepped in between, so next() has run the error callback before returning.
    EXPECT_EQ(1, o->errors);
    EXPECT_FALSE(NetworkManager::IsConnection());
}

TEST_F(NetworkManagerTest, AResourceVersionMismatchFreezesTheQueueUntilLogOut) {
    // The server's answer is a good one and the decoder alone reports the mismatch, so no fault
    // has to be set.
    class Mismatch : public IResponseDecoder {
    public:
        DecodedDataPtr Decode(HttpDataPtr) override {
            throw NetworkException(ClientErrorType::DisagreementResourceVersion);
        }
    };
    Manager().SetNetworkResponseDecoder(std::make_shared<Mismatch>());
    int versionCalls = 0;
    auto first = std::make_shared<GateOpen>();
    // A version mismatch goes to the third callback, and the ordinary error callback must not run
    // as well.
    first->Play([] { ADD_FAILURE(); }, [](const NetworkException&) { ADD_FAILURE(); },
                [&](const NetworkException& e) {
                    ++versionCalls;
                    EXPECT_EQ(ClientErrorType::DisagreementResourceVersion, e.ClientErrorType());
                });
    auto second = Play(std::make_shared<GateOpen>());
    ASSERT_TRUE(StepUntil([&] { return versionCalls == 1; }));
    harness->Step(5);
    EXPECT_EQ(1, server->RequestCount());
    EXPECT_TRUE(NetworkManager::IsConnection());
    // The command that failed stays in the queue with the second one behind it, and the frames
    // stepped above have sent nothing more.
    EXPECT_EQ(2u, NetworkManager::Queue().size());
    NetworkManager::LogOut();
    // The log-out ends the freeze by dropping both commands, and the second one is not told.
    EXPECT_EQ(0, second->Calls());
    EXPECT_EQ(1, versionCalls);
}

TEST_F(NetworkManagerTest, ResetMakesANewIdentity) {
    OpenSession();
    const std::string uuid = NetworkManager::SaveData().UUID();
    NetworkManager::Reset();
    EXPECT_NE(uuid, NetworkManager::SaveData().UUID());
    EXPECT_FALSE(NetworkManager::IsEntry());
    EXPECT_EQ("", Manager().Activity().SessionId());
    // back() picks the latest initialization, the one that Reset has just caused.
    EXPECT_EQ(true, Events("networkInitialized").back()["uuidCreated"]);
    // Reads the record back, so the new identity is known to be saved and not only held in memory.
    EXPECT_EQ(NetworkManager::SaveData().UUID(), NetworkSaveData::Load().UUID());
    // Reset has removed the account, so the new uuid must be able to go through user/entry from
    // the start.
    EXPECT_EQ(1, Run(std::make_shared<UserEntry>())->succeeded);
}

TEST_F(NetworkManagerTest, ActionTimeAndTimeEvent) {
    EXPECT_TRUE(IsActionTime(NetworkManager::ActionTime())) << NetworkManager::ActionTime();
    std::vector<int64_t> times;
    NetworkManager::TimeEvent().Add([&](int64_t t) { times.push_back(t); });
    auto gate = std::make_shared<GateOpen>();
    ASSERT_EQ(1, Run(gate)->succeeded);
    ASSERT_EQ(1u, times.size());
    // One server timestamp has to reach three places unchanged: the response, the event and the
    // activity.
    EXPECT_EQ(gate->Response()->timestamp, times[0]);
    EXPECT_GT(times[0], 1600000000);
    EXPECT_EQ(times[0], Manager().Activity().TimeStamp());
}

}  // namespace
}  // namespace Zelk::Network

namespace Zelk::Network {
namespace {

TEST_F(NetworkManagerTest, TheNetworkLogTellsOneExecutionInOrderWithSecretsMasked) {
    OpenSession();
    // OpenSession has run user/login once already. Clearing leaves a single execution in the log,
    // so the pieces below cannot be matched across two.
    NetworkLog::Clear();
    server->SetFault(*DevFault::Parse("nohash"));
    auto login = std::make_shared<UserLogin>();
    EXPECT_EQ(nullptr, login->ResponseData());
    EXPECT_EQ(1, Run(login)->errors);
    ASSERT_EQ(std::vector<std::string>{"user/login"}, NetworkLog::LogIndexes());
    const std::string log = NetworkLog::GetLog("user/login");
    const std::string uuid = NetworkManager::SaveData().UUID();
    // The finish line comes last even though the hash check failed: an answer that is refused with
    // a NetworkException still ends the execution in an orderly way.
    const std::vector<std::string> inOrder = {
        "UUID: " + uuid,
        "Request: {\"api\":{\"atime\":\"",
        "\"user\":{\"uid\":\"100001\",\"pwd\":\"***\"}}",
        std::string(ZelkDebug::Separator) + "\nRequest\n" + ZelkDebug::Separator,
        "URL: " + server->BaseUrl() + "user/login/",
        "Content-Type: application/json\nAccept-Encoding: gzip\nhash: ",
        "sid: ***\n" + std::string(ZelkDebug::Separator),
        "<color=red>InvalidResponseHash</color>",
        "Finished: NetworkRequest",
    };
    size_t at = 0;
    for (const auto& piece : inOrder) {
        // The search resumes behind the previous piece: one found at 10 with 6 characters makes
        // the next search start at 16. A piece that is present but too early therefore counts as
        // missing.
        const size_t found = log.find(piece, at);
        ASSERT_NE(std::string::npos, found) << "missing after " << at << ": " << piece << "\n" << log;
        at = found + piece.size();
    }
    EXPECT_EQ(std::string::npos, log.find(NetworkManager::SaveData().Password()));
    EXPECT_EQ(std::string::npos, log.find(Manager().Activity().SessionId()));
}

}  // namespace
}  // namespace Zelk::Network

namespace Zelk::Network {
namespace {

TEST_F(NetworkManagerTest, ACommandNotMadeSharedFailsAtOnceAndNothingIsThrown) {
    // No shared_ptr owns this command, so nothing could keep it alive until a later frame, and it
    // has to be refused.
    GateOpen onStack;
    std::optional<NetworkException> told;
    EXPECT_NO_THROW(onStack.Play([] { ADD_FAILURE(); }, [&](const NetworkException& e) { told = e; }));
    ASSERT_TRUE(told) << "told at once: the command may be gone by the next frame";
    EXPECT_EQ(ClientErrorType::Unknown, told->ClientErrorType());
    EXPECT_NE(std::string::npos, told->Message().find("gate/open was not made with std::make_shared"));
    std::exception_ptr failed;
    // The observable form reports the same refusal through its error callback, also before
    // Subscribe returns.
    EXPECT_NO_THROW(onStack.OnRequestAsObservable<GateOpen>().Subscribe(
        [](const std::shared_ptr<GateOpen>&) { ADD_FAILURE(); }, [&](std::exception_ptr e) { failed = e; },
        [] { ADD_FAILURE(); }));
    ASSERT_TRUE(failed);
    EXPECT_THROW(std::rethrow_exception(failed), NetworkException);
    // One logged error for each refused attempt, the Play and the Subscribe.
    EXPECT_EQ(2u, errors.size());
    harness->Step(3);
    EXPECT_TRUE(NetworkManager::Queue().empty());
    EXPECT_EQ(0, server->RequestCount());
}

TEST_F(NetworkManagerTest, AnAnswerThatCannotBeReadIsAFailureNotAFinish) {
    // An application's decoder may throw anything at all.
    class Throwing : public IResponseDecoder {
    public:
        // An int is not a std::exception, so it passes the catch clauses in NetworkResponse's
        // constructor and has to be turned into Unknown further up.
        DecodedDataPtr Decode(HttpDataPtr) override { throw 42; }
    };
    Manager().SetNetworkResponseDecoder(std::make_shared<Throwing>());
    NetworkLog::Clear();
    auto o = Run(std::make_shared<GateOpen>());
    ASSERT_EQ(1, o->errors);
    EXPECT_EQ(ClientErrorType::Unknown, o->exception->ClientErrorType());
    EXPECT_EQ(1, server->RequestCount()) << "Unknown is not retried";
    const std::string log = NetworkLog::GetLog("gate/open");
    EXPECT_NE(std::string::npos, log.find("UUID: "));
    // The log has its beginning but no finish line, which sets this case apart from an answer that
    // was merely refused.
    EXPECT_EQ(std::string::npos, log.find("Finished: NetworkRequest")) << log;
    EXPECT_FALSE(NetworkManager::IsLoading());
}

TEST_F(NetworkManagerTest, ResetDuringAnExchangeClearsLoadingAndSendsTheCommandAgain) {
    server->SetFault(*DevFault::Parse("delay:0.3"));
    auto o = Play(std::make_shared<GateOpen>());
    // Waits until the server has the request, so that Reset falls between sending and answer.
    ASSERT_TRUE(StepUntil([&] { return server->RequestCount() == 1; }));
    EXPECT_TRUE(NetworkManager::IsLoading());
    NetworkManager::Reset();
    EXPECT_FALSE(NetworkManager::IsConnection());
    EXPECT_FALSE(NetworkManager::IsLoading()) << "nothing is in flight until the next execution";
    // Reset keeps the queue, unlike LogOut, so the interrupted command is still waiting to be run.
    EXPECT_EQ(1u, NetworkManager::Queue().size());
    server->SetFault({});
    harness->Step();
    EXPECT_TRUE(NetworkManager::IsLoading()) << "the queue is worked off again";
    ASSERT_TRUE(StepUntil([&] { return o->Calls() > 0; }));
    // The command is sent twice, but the answer to the first sending is ignored and success is
    // reported once.
    EXPECT_EQ(1, o->succeeded);
    EXPECT_FALSE(NetworkManager::IsLoading());
    // The second sending is built anew instead of reusing the stored bytes, so it carries the uuid
    // that Reset made.
    EXPECT_EQ(NetworkManager::SaveData().UUID(),
              nlohmann::json::parse(server->Requests().back().json)["api"]["uuid"]);
}

TEST_F(NetworkManagerTest, AThrowingHandlerDoesNotLeaveTheCommandWaiting) {
    // The handler throws before calling either continuation, so the manager has to settle the
    // command itself. The outcome is the same as after next().
    NetworkErrorHandler::CriticalHandler.Add([](CommandBase&, const NetworkException&, ContinuationDelegate,
                                                ContinuationDelegate) { throw std::runtime_error("oops"); });
    server->SetFault(*DevFault::Parse("result:20001"));
    auto o = Run(std::make_shared<GateOpen>());
    EXPECT_EQ(1, o->errors);
    EXPECT_FALSE(NetworkManager::IsConnection());
    server->SetFault({});
    // The queue has to move on after the throw, so a later command still gets its answer.
    EXPECT_EQ(1, Run(std::make_shared<GateOpen>())->succeeded);
}

}  // namespace
}  // namespace Zelk::Network
