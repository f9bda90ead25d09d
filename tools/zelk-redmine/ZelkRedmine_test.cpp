// zelk-redmine as scripts see it: stdout lines, stderr messages and exit codes, against a fake
// Redmine on loopback.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lib/foundation/issuetracker/RedmineTestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

// Runs the built program as a child process and checks both what it prints and what it sends. Tool
// puts the access key in the child's environment and returns its exit code, stdout lines and
// stderr text. The fixture owns a fake server, and Server() turns its address into arguments that
// go before the command word. Tests that need an unusual answer set it on the fake before calling
// Tool; the recorded requests are read after Tool returns. Usage errors are told apart by exit
// code 2 and by an empty request record.
constexpr const char* Key = "k3y-0f-the-developer";

using Engine::Testing::ToolRun;

// `env` goes before the binary; stderr is kept apart from stdout.
ToolRun Tool(const std::string& args, const std::string& env = std::string("ZELK_REDMINE_KEY=") + Key) {
    // The stderr path is the same for each run, so the text has to be taken from the returned
    // ToolRun and not from the file later.
    return Engine::Testing::RunTool("env " + env + " " ZELK_REDMINE_BINARY " " + args,
                                    testing::TempDir() + "zelk-redmine-err.txt");
}

class ZelkRedmineTest : public ::testing::Test {
protected:
    // The address gets a trailing slash on purpose, so these runs also cover its removal before
    // request paths are appended. The final space lets a test append the command directly.
    std::string Server() const { return "--url " + fake.BaseUrl() + "/ --project 7 "; }
    Zelk::Redmine::Testing::FakeRedmine fake;
};

TEST_F(ZelkRedmineTest, ListPrintsOneJsonLinePerIssueThenTheTotal) {
    auto r = Tool(Server() + "list");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.size(), 4u);
    // Both sides are parsed before comparing, so the order of the members in the printed line does
    // not matter.
    EXPECT_EQ(nlohmann::json::parse(r.out[0]),
              nlohmann::json::parse(R"({"id":5,"subject":"Crane drops the prize","status":"In Progress",
                                        "tracker":"Bug","assigned_to":"Ren","done_ratio":30})"));
    // An issue without an assignee still prints the member, as null, so scripts can rely on the
    // key being there.
    EXPECT_EQ(nlohmann::json::parse(r.out[1])["assigned_to"], nullptr);
    EXPECT_EQ(nlohmann::json::parse(r.out[1])["subject"], "ステージ12が難しい");
    EXPECT_EQ(nlohmann::json::parse(r.out[2])["done_ratio"], nullptr);
    // The total is the server's count, not the number of lines printed: here 230 against three
    // issues.
    EXPECT_EQ(r.out[3], "total 230");
    ASSERT_EQ(fake.server.Requests().size(), 1u);
    EXPECT_EQ(fake.server.Requests()[0].target, "/issues.json?project_id=7&limit=100");
    EXPECT_EQ(r.err.find(Key), std::string::npos);
    EXPECT_EQ(r.err.find("Crane"), std::string::npos) << "answers reach stderr only with --verbose";
}

TEST_F(ZelkRedmineTest, MembersPrintUsersAndRoles) {
    auto r = Tool(Server() + "members");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(r.out[0]),
              nlohmann::json::parse(R"({"user":"Ren","roles":["Manager","Developer"]})"));
    EXPECT_EQ(nlohmann::json::parse(r.out[1]),
              nlohmann::json::parse(R"({"user":null,"group":"Testers","roles":["Reporter"]})"));
}

TEST_F(ZelkRedmineTest, UpdateReadsTheIssueAndSendsItWithTheGivenChanges) {
    auto r = Tool(Server() + "update 5 --status-id 3 --done-ratio 100 --subject 'Fixed: crane'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (std::vector<std::string>{"updated 5"}));
    const auto requests = fake.server.Requests();
    // Two requests are expected because the update reads the issue first and then writes it back
    // whole.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/issues/5.json");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].Header("X-Redmine-API-Key"), Key);
    // The body is compared as text, so member order counts. Status, ratio and subject are the
    // given values; the others come from the issue just read. That is why project_id is 1 here
    // although --project was 7.
    EXPECT_EQ(requests[1].body,
              R"({"issue":{"project_id":1,"tracker_id":1,"status_id":3,"priority_id":2,"assigned_to_id":4,)"
              R"("subject":"Fixed: crane","description":"Steps: draw, wait.","start_date":"2024-05-01",)"
              R"("due_date":"2024-05-10","done_ratio":100,"estimated_hours":2.5}})");
}

TEST_F(ZelkRedmineTest, FailuresSayTheServersStatusAndExitOne) {
    fake.updateStatus = 422;
    fake.updateBody = R"({"errors":["Subject cannot be blank"]})";
    auto refused = Tool(Server() + "update 5 --done-ratio 10");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("HTTP 422 Unprocessable Entity: Subject cannot be blank"), std::string::npos)
        << refused.err;

    Engine::Testing::LoopbackFault unauthorized;
    unauthorized.status = 401;
    unauthorized.replaceBody = true;
    fake.server.SetFault("/issues.json", unauthorized);
    auto noKey = Tool(Server() + "list", "-u ZELK_REDMINE_KEY");
    EXPECT_EQ(noKey.code, 1);
    EXPECT_NE(noKey.err.find("HTTP 401 Unauthorized (ZELK_REDMINE_KEY is not set)"), std::string::npos)
        << noKey.err;
    EXPECT_FALSE(fake.server.Requests().back().HasHeader("X-Redmine-API-Key"));
    for (const auto& r : {refused, noKey}) {
        EXPECT_EQ(r.err.find(Key), std::string::npos);
        EXPECT_EQ(r.err.find(fake.BaseUrl()), std::string::npos) << r.err;
    }
}

TEST_F(ZelkRedmineTest, BadUsageExitsTwoWithoutAsking) {
    const std::string url = "--url " + fake.BaseUrl() + " ";
    const std::string server = Server();
    for (const std::string& args :
         {server, server + "list --what", server + "frobnicate", std::string("--url ftp://x list"),
          std::string("--url http:// list"), std::string("--url https:///x list"), url + "--project 0 list",
          url + "--project 0x7 list", server + "update", server + "update five --done-ratio 1",
          server + "update 5", server + "update 5 --done-ratio 101", server + "update 5 --status-id -1",
          server + "update 5 --subject ''"}) {
        auto r = Tool(args);
        EXPECT_EQ(r.code, 2) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    EXPECT_EQ(fake.server.RequestCount(), 0);
    EXPECT_NE(Tool(server + "frobnicate").err.find("zelk-redmine: unknown command 'frobnicate'"),
              std::string::npos);
    EXPECT_NE(Tool(server + "list --what").err.find("zelk-redmine: "), std::string::npos);
    auto help = Tool("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_FALSE(help.out.empty());
}

}  // namespace
