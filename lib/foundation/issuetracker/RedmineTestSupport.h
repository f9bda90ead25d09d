#pragma once
// A fake Redmine on loopback for the client's and the tool's tests: three issues (one with every
// member, one sparse with nulls, one with members of odd types), two memberships (a user's and a
// group's), one issue by id, and updates answered with a status the test chooses. Every request is
// recorded for the test to check.
#include <atomic>
#include <string>

#include "tests/support/LoopbackServer.h"

namespace Zelk::Redmine::Testing {

inline const char* const IssuesJson = R"({"issues":[
 {"id":5,"project":{"id":1,"name":"Plume"},"tracker":{"id":1,"name":"Bug"},"status":{"id":2,"name":"In Progress"},
  "priority":{"id":2,"name":"Normal"},"author":{"id":3,"name":"Aki"},"assigned_to":{"id":4,"name":"Ren"},
  "fixed_version":{"id":7,"name":"1.1"},"subject":"Crane drops the prize","description":"Steps: draw, wait.",
  "start_date":"2024-05-01","due_date":"2024-05-10","done_ratio":30,"estimated_hours":2.5,
  "custom_fields":[{"id":1,"name":"Platform","value":"Android"},
                   {"id":2,"name":"Devices","multiple":true,"value":["Pixel","iPhone"]}],
  "created_on":"2024-05-01T10:00:00Z","updated_on":"2024-05-03T09:30:00Z"},
 {"id":6,"project":{"id":1,"name":"Plume"},"tracker":{"id":2,"name":"Feature"},"status":{"id":1,"name":"New"},
  "priority":{"id":2,"name":"Normal"},"author":{"id":3,"name":"Aki"},"subject":"ステージ12が難しい",
  "description":"","start_date":"2024-05-02","due_date":null,"done_ratio":0,"estimated_hours":null,
  "custom_fields":[{"id":1,"name":"Platform","value":null}],"created_on":"2024-05-02T08:00:00Z",
  "updated_on":"2024-05-02T08:00:00Z"},
 {"id":7,"project":{"id":1,"name":"Plume"},"tracker":null,"status":{"id":1,"name":"New"},"subject":"Odd types",
  "done_ratio":"50","estimated_hours":1,"custom_fields":null,"assigned_to":{"id":9,"name":null}}
],"total_count":230,"offset":0,"limit":100})";

inline const char* const MembershipsJson = R"({"memberships":[
 {"id":11,"project":{"id":7,"name":"Plume"},"user":{"id":4,"name":"Ren"},
  "roles":[{"id":3,"name":"Manager"},{"id":4,"name":"Developer"}]},
 {"id":12,"project":{"id":7,"name":"Plume"},"group":{"id":20,"name":"Testers"},"roles":[{"id":5,"name":"Reporter"}]}
],"total_count":2,"offset":0,"limit":25})";

class FakeRedmine {
public:
    FakeRedmine() {
        using Engine::Testing::LoopbackAnswer;
        using Engine::Testing::LoopbackRequest;
        auto json = [](std::string body, int status = 200) {
            LoopbackAnswer a;
            a.status = status;
            a.body = std::move(body);
            a.contentType = "application/json";
            return a;
        };
        server.Handle("GET", "/issues.json", [json](const LoopbackRequest&) { return json(IssuesJson); });
        server.Handle("GET", "/projects/7/memberships.json",
                      [json](const LoopbackRequest&) { return json(MembershipsJson); });
        server.Handle("GET", "/issues/5.json", [json](const LoopbackRequest&) {
            std::string issues = IssuesJson;
            // The first issue of the list, as the single-issue answer holds it.
            const size_t start = issues.find("{\"id\":5");
            const size_t end = issues.find("},\n {\"id\":6");
            return json("{\"issue\":" + issues.substr(start, end - start + 1) + "}");
        });
        server.Handle("PUT", R"(/issues/\d+\.json)",
                      [this, json](const LoopbackRequest&) { return json(updateBody, updateStatus.load()); });
        server.Start();
    }
    std::string BaseUrl() const { return server.BaseUrl(); }
    // "127.0.0.1:PORT", the form of the configuration's host name.
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    Engine::Testing::LoopbackServer server;
    std::atomic<int> updateStatus{204};
    std::string updateBody;  // set before the request
};

}  // namespace Zelk::Redmine::Testing
