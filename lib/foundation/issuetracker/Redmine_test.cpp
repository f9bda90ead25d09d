#include "lib/foundation/issuetracker/Redmine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "lib/foundation/issuetracker/RedmineTestSupport.h"
#include "tests/support/EngineHarness.h"

namespace Zelk::Redmine {
namespace {

constexpr const char* Key = "k3y-0f-the-developer";

// One call's outcome: which callbacks ran, with what.
template <typename T>
struct Outcome {
    int successes = 0;
    int errors = 0;
    T value{};
    std::string message;
    auto Ok() {
        return [this](const T& v) {
            ++successes;
            value = v;
        };
    }
    auto Error() {
        return [this](const std::string& m) {
            ++errors;
            message = m;
        };
    }
};

class RedmineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv(RedmineConfig::AccessKeyVariable, Key, 1);
        client().SetServer(Redmine::Server{"http", fake.Host(), 7});
        logId = Engine::Log::AddListener(
            [this](Engine::LogLevel, std::string_view line) { logLines.emplace_back(line); });
        Engine::Log::SetInfoToStderr(false);  // the answers' bodies
    }
    void TearDown() override {
        Engine::Log::RemoveListener(logId);
        Engine::Log::SetInfoToStderr(true);
        client().SetServer(std::nullopt);
        unsetenv(RedmineConfig::AccessKeyVariable);
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find(Key), std::string::npos) << line;
            EXPECT_EQ(line.find(fake.BaseUrl()), std::string::npos) << line;
        }
    }
    static Redmine& client() { return *Redmine::Instance(); }
    const Engine::Testing::LoopbackRequest& OnlyRequest() {
        requests = fake.server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty()) requests.emplace_back();
        return requests.front();
    }
    // Exactly one callback ran, and an error's message gives away neither key nor URL.
    template <typename T>
    static void ExpectOneCallback(const Outcome<T>& o) {
        EXPECT_EQ(o.successes + o.errors, 1);
        EXPECT_EQ(o.message.find(Key), std::string::npos);
        EXPECT_EQ(o.message.find("http://"), std::string::npos);
    }

    Testing::FakeRedmine fake;
    std::vector<Engine::Testing::LoopbackRequest> requests;
    std::vector<std::string> logLines;
    int logId = 0;
};

TEST_F(RedmineTest, TicketListIsOneGetWithTheKeyInAHeader) {
    Outcome<TicketList> o;
    client().GetTicketList(o.Ok(), o.Error());
    ExpectOneCallback(o);
    ASSERT_EQ(o.successes, 1) << o.message;
    const auto& r = OnlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/issues.json?project_id=7&limit=100");
    EXPECT_EQ(r.Header("X-Redmine-API-Key"), Key);
    EXPECT_FALSE(r.HasHeader("Content-Type"));

    const TicketList& list = o.value;
    EXPECT_EQ(list.total_count, 230) << "the whole number; only one page is fetched";
    EXPECT_EQ(list.limit, 100);
    ASSERT_EQ(list.issues.size(), 3u);
    const Ticket& full = list.issues[0];
    EXPECT_EQ(full.id, 5);
    EXPECT_EQ(full.assigned_to->name, "Ren");
    EXPECT_EQ(full.fixed_version->id, 7);
    EXPECT_EQ(full.estimated_hours, 2.5f);
    ASSERT_EQ(full.custom_fields.size(), 2u);
    EXPECT_EQ(full.custom_fields[0].value, "Android");
    EXPECT_EQ(full.custom_fields[1].value, "Pixel, iPhone");
    EXPECT_EQ(full.custom_fields[1].values, (std::vector<std::string>{"Pixel", "iPhone"}));
    const Ticket& sparse = list.issues[1];
    EXPECT_EQ(*sparse.subject, "ステージ12が難しい");
    EXPECT_FALSE(sparse.assigned_to);
    EXPECT_FALSE(sparse.due_date) << "null is absent";
    EXPECT_FALSE(sparse.estimated_hours);
    EXPECT_EQ(sparse.custom_fields[0].value, "");
    const Ticket& odd = list.issues[2];
    EXPECT_FALSE(odd.tracker);
    EXPECT_FALSE(odd.done_ratio) << "a string is no number";
    EXPECT_EQ(odd.estimated_hours, 1.0f);
    EXPECT_TRUE(odd.custom_fields.empty());
    EXPECT_EQ(odd.assigned_to->name, "");

    bool bodyLogged = false;
    for (const auto& line : logLines) bodyLogged |= line.find("Crane drops the prize") != std::string::npos;
    EXPECT_TRUE(bodyLogged) << "the answer goes to the engine's log";
}

TEST_F(RedmineTest, MemberListNamesUsersGroupsAndRoles) {
    Outcome<MemberList> o;
    client().GetMemberList(o.Ok(), o.Error());
    ASSERT_EQ(o.successes, 1) << o.message;
    const auto& r = OnlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/projects/7/memberships.json");
    EXPECT_EQ(r.Header("X-Redmine-API-Key"), Key);
    ASSERT_EQ(o.value.memberships.size(), 2u);
    EXPECT_EQ(o.value.memberships[0].user->name, "Ren");
    EXPECT_EQ(o.value.memberships[0].roles.size(), 2u);
    EXPECT_FALSE(o.value.memberships[1].user);
    EXPECT_EQ(o.value.memberships[1].group->name, "Testers");
}

TEST_F(RedmineTest, UpdateSendsTheTicketsMembersInOrderAndOnlyThoseItHad) {
    Outcome<TicketList> list;
    client().GetTicketList(list.Ok(), list.Error());
    ASSERT_EQ(list.value.issues.size(), 3u);
    struct Case {
        size_t issue;
        int status;
        std::string target;
        std::string body;
    } cases[] = {
        {0, 204, "/issues/5.json?limit=100",
         R"({"issue":{"project_id":1,"tracker_id":1,"status_id":2,"priority_id":2,"assigned_to_id":4,)"
         R"("subject":"Crane drops the prize","description":"Steps: draw, wait.","start_date":"2024-05-01",)"
         R"("due_date":"2024-05-10","done_ratio":30,"estimated_hours":2.5}})"},
        // Unassigned, no due date, no estimate: none of them is sent.
        {1, 200, "/issues/6.json?limit=100",
         R"({"issue":{"project_id":1,"tracker_id":2,"status_id":1,"priority_id":2,"subject":"ステージ12が難しい",)"
         R"("description":"","start_date":"2024-05-02","done_ratio":0}})"},
        {2, 201, "/issues/7.json?limit=100",
         R"({"issue":{"project_id":1,"status_id":1,"assigned_to_id":9,"subject":"Odd types","estimated_hours":1.0}})"},
    };
    for (const Case& c : cases) {
        fake.server.ClearRequests();
        fake.updateStatus = c.status;
        int ok = 0, failed = 0;
        client().UpdateTicket(
            list.value.issues[c.issue], [&] { ++ok; }, [&](const std::string&) { ++failed; });
        EXPECT_EQ(ok, 1) << c.target;
        EXPECT_EQ(failed, 0);
        const auto& r = OnlyRequest();
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("X-Redmine-API-Key"), Key);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(RedmineTest, FailuresCallTheErrorCallbackOnceWithTheServersWords) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool drop;
        std::string message;  // the start of it
    } cases[] = {
        {"unauthorized", 401, "", false, "HTTP 401 Unauthorized"},
        {"missing", 404, "", false, "HTTP 404 Not Found"},
        {"refused", 422, R"({"errors":["Subject cannot be blank","Status is invalid"]})", false,
         "HTTP 422 Unprocessable Entity: Subject cannot be blank; Status is invalid"},
        {"a page instead of JSON", 500, "<html>oops</html>", false, "HTTP 500 Internal Server Error"},
        {"cut connection", 0, "", true, ""},
        {"not JSON", 200, "{\"issues\": [", false, "the answer is not JSON"},
        {"wrong shape", 200, "{\"issues\": 5}", false,
         "the answer has the wrong shape: 'issues' is not an array"},
    };
    for (const Case& c : cases) {
        Engine::Testing::LoopbackFault fault;
        fault.count = 1;
        fault.drop = c.drop;
        fault.status = c.status;
        fault.replaceBody = true;
        fault.body = c.body;
        fake.server.SetFault("/issues.json", fault);
        Outcome<TicketList> o;
        client().GetTicketList(o.Ok(), o.Error());
        ExpectOneCallback(o);
        EXPECT_EQ(o.errors, 1) << c.what;
        EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << c.what << ": " << o.message;
        EXPECT_FALSE(o.message.empty()) << c.what;
    }
}

TEST_F(RedmineTest, AnUnreachableHostIsAnErrorWithTheTransportsMessage) {
    int port = 0;
    {
        Engine::Testing::LoopbackServer closed;
        ASSERT_TRUE(closed.Start());
        port = closed.Port();
    }
    client().SetServer(Redmine::Server{"http", "127.0.0.1:" + std::to_string(port), 7});
    Outcome<MemberList> o;
    client().GetMemberList(o.Ok(), o.Error());
    ExpectOneCallback(o);
    EXPECT_EQ(o.errors, 1);
    EXPECT_FALSE(o.message.empty());
}

TEST_F(RedmineTest, ASuccessCallbackThatThrowsIsLoggedNotReportedAsAnError) {
    const int errorLines = Engine::Log::ErrorCount();
    int errors = 0;
    client().GetTicketList([](const TicketList&) { throw std::runtime_error("caller's bug"); },
                           [&](const std::string&) { ++errors; });
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(Engine::Log::ErrorCount(), errorLines + 1);
}

TEST_F(RedmineTest, WithoutAKeyNoKeyIsSent) {
    unsetenv(RedmineConfig::AccessKeyVariable);
    EXPECT_EQ(RedmineConfig::AccessKey(), "");
    Outcome<TicketList> o;
    client().GetTicketList(o.Ok(), o.Error());
    const auto& r = OnlyRequest();
    EXPECT_FALSE(r.HasHeader("X-Redmine-API-Key"));
    EXPECT_EQ(r.target.find("key="), std::string::npos);
}

TEST(RedmineConfigTest, TheServerComesFromTheAssetReadAtEveryCall) {
    Testing::FakeRedmine fake;
    Engine::Testing::EngineHarness h;
    Outcome<TicketList> none;
    Redmine::Instance()->GetTicketList(none.Ok(), none.Error());
    EXPECT_EQ(none.errors, 1);
    EXPECT_NE(none.message.find("Zelk.Redmine.Config"), std::string::npos);
    h.WriteAsset("resources/Zelk.Redmine.Config.json",
                 R"({"type":"Zelk.Redmine.RedmineConfig","fields":{"protocol":"http","hostName":")" +
                     fake.Host() + R"(","projectId":7}})");
    Outcome<MemberList> o;
    Redmine::Instance()->GetMemberList(o.Ok(), o.Error());
    EXPECT_EQ(o.successes, 1) << o.message;
    ASSERT_EQ(fake.server.Requests().size(), 1u);
    EXPECT_EQ(fake.server.Requests()[0].target, "/projects/7/memberships.json");
}

TEST(RedmineMasking, SecretsAndUserInfoNeverShow) {
    EXPECT_EQ(MaskSecrets("key abc and abc", {"abc"}), "key *** and ***");
    EXPECT_EQ(MaskSecrets("see https://ren:pa55@host/x", {}), "see https://***@host/x");
    EXPECT_EQ(MaskSecrets("plain https://host/a@b", {}), "plain https://host/a@b");
    EXPECT_EQ(MaskSecrets("nothing", {""}), "nothing");
}

}  // namespace
}  // namespace Zelk::Redmine
