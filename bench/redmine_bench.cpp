// A 100-issue answer of the issue tracker read into a TicketList, against nlohmann::json::parse of
// the same text alone (the least any reading must do).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/JsonParse.h"
#include "lib/foundation/issuetracker/RedmineRecords.h"

namespace {

// The text is built on the first call and kept for the life of the process. Both benchmarks call
// this before their timed loops, so the building is not measured and both read identical bytes.
const std::string& HundredIssues() {
    static const std::string text = [] {
        std::string issues;
        // The optional fields vary with i so that present, absent and null values all occur: issue
        // 4 gets tracker 2, no assigned_to, a null due_date, done_ratio 28 and 2.5 hours.
        for (int i = 1; i <= 100; ++i) {
            if (i > 1) issues += ",";
            // Doubled braces are fmt's escape for literal ones; the arguments are numbered because
            // {0} is used twice.
            issues += fmt::format(
                R"({{"id":{0},"project":{{"id":1,"name":"Plume"}},"tracker":{{"id":{1},"name":"Bug"}},)"
                R"("status":{{"id":2,"name":"In Progress"}},"priority":{{"id":2,"name":"Normal"}},)"
                R"("author":{{"id":3,"name":"Aki"}},{2}"subject":"Issue {0}: the crane drops the prize",)"
                R"("description":"Steps to reproduce: draw both arms, wait for the crane. Expected a clear.",)"
                R"("start_date":"2024-05-01","due_date":{3},"done_ratio":{4},"estimated_hours":{5},)"
                R"("custom_fields":[{{"id":1,"name":"Platform","value":"Android"}},)"
                R"({{"id":2,"name":"Devices","multiple":true,"value":["Pixel","iPhone"]}}],)"
                R"("created_on":"2024-05-01T10:00:00Z","updated_on":"2024-05-03T09:30:00Z"}})",
                i, 1 + i % 3, i % 2 ? R"("assigned_to":{"id":4,"name":"Ren"},)" : "",
                i % 4 ? "\"2024-06-01\"" : "null", (i * 7) % 100, i % 5 ? "2.5" : "null");
        }
        // total_count is larger than the 100 issues present, as in one page of a longer result.
        return R"({"issues":[)" + issues + R"(],"total_count":230,"offset":0,"limit":100})";
    }();
    return text;
}

void BM_JsonParseOnly(benchmark::State& state) {
    const std::string& text = HundredIssues();
    // The parsed document is a temporary, so freeing it is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseOnly);

// What the client does with an answer: the depth-checked parse, then the records.
void BM_TicketListFromAnswer(benchmark::State& state) {
    const std::string& text = HundredIssues();
    for (auto _ : state) {
        // Declared inside the loop so that each pass fills an empty list and pays for its
        // destruction.
        Zelk::Redmine::TicketList list;
        std::string error;
        const auto doc = Engine::ParseJson(text, &error);
        // The count check also catches a reading that succeeds but loses issues.
        if (!Zelk::Redmine::FromJson(doc, list, error) || list.issues.size() != 100)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TicketListFromAnswer);

}  // namespace
