// zelk-redmine: the issues and memberships of a Redmine project, and issue updates, from the
// command line, through the library's Redmine client. Results are JSON lines on stdout; failures
// one line on stderr. The access key comes from ZELK_REDMINE_KEY and is never printed.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/platform/Application.h"
#include "engine/platform/InstallLayout.h"
#include "engine/web/ServerUrl.h"
#include "lib/foundation/issuetracker/Redmine.h"

namespace {

using namespace Zelk::Redmine;

// Turns a command line into one Redmine operation and its outcome into an exit code. Arguments are
// parsed and checked first, so a usage error ends the run before the client is touched. Then the
// server and project are settled, from the options or else the configuration, and handed to the
// client, which must happen before a command runs. Success callbacks print results; the shared
// error callback prints through Fail and stores the code main returns. The code relies on
// callbacks having run by the time a client call returns, since it reads their results right
// after.
constexpr int Done = 0, Failed = 1, Usage = 2;

std::string AssetsRoot() {
    return Engine::InstallLayout::AssetsFolder("plume");
}

// A whole decimal number within [min, max]; nothing else (no sign games, no hexadecimal).
std::optional<long long> Decimal(const std::string& text, long long min, long long max) {
    // Eighteen characters hold at most 999999999999999999, which fits a long long, so the loop
    // below cannot overflow. Longer text is refused even if it is only leading zeros.
    if (text.empty() || text.size() > 18) return std::nullopt;
    // Digits start after a minus sign if there is one. A lone "-" then has nothing left and is
    // refused; a "+" fails the digit check.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    // Negative text is parsed normally and refused here by the range: "-1" with a minimum of 1
    // gives no value.
    if (value < min || value > max) return std::nullopt;
    return value;
}

// "https://host:3000/redmine/" as protocol "https" and host name "host:3000/redmine".
std::optional<Redmine::Server> ServerFromUrl(const std::string& url) {
    // A host first: "https:///x" would otherwise be a server named "/x".
    if (!Engine::Web::IsServerUrl(url)) return std::nullopt;
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    Redmine::Server s;
    s.protocol = url.substr(0, scheme);
    if (s.protocol != "http" && s.protocol != "https") return std::nullopt;
    s.hostName = url.substr(scheme + 3);
    while (!s.hostName.empty() && s.hostName.back() == '/') s.hostName.pop_back();
    if (s.hostName.empty() || s.hostName.find_first_of("?# ") != std::string::npos) return std::nullopt;
    return s;
}

nlohmann::json Name(const std::optional<Status>& s) {
    return s ? nlohmann::json(s->name) : nlohmann::json(nullptr);
}

void PrintLine(const nlohmann::json& j) {
    // Indent -1 keeps the object on one line. Non-ASCII text is written as UTF-8 rather than
    // escaped, and invalid UTF-8 is replaced instead of making dump throw.
    std::cout << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// One issue, as GET /issues/ID.json answers it.
struct IssueAnswer {
    Ticket issue;
};
// Unwraps the "issue" object and leaves its members to the library's parser. The check comes first
// because indexing a const JSON object with a missing key is undefined.
bool FromJson(const nlohmann::json& j, IssueAnswer& out, std::string& error) {
    if (!j.is_object() || !j.contains("issue")) {
        error = "no 'issue' in the answer";
        return false;
    }
    return Zelk::Redmine::FromJson(j["issue"], out.issue, error);
}

// Returns the failure code so that callers can print and return, or print and store, in one
// expression.
int Fail(const std::string& message) {
    std::string line = "zelk-redmine: " + message;
    // The hint needs both a message starting with "HTTP 401" and an empty key; a 401 with a key
    // set is printed as it came.
    if (message.rfind("HTTP 401", 0) == 0 && RedmineConfig::AccessKey().empty())
        line += fmt::format(" ({} is not set)", RedmineConfig::AccessKeyVariable);
    std::fprintf(stderr, "%s\n", line.c_str());
    return Failed;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "The issues, memberships and issue updates of a Redmine project. The access key is read "
        "from ZELK_REDMINE_KEY; the server and project from Zelk.Redmine.Config unless given.",
        "zelk-redmine"};
    app.set_version_flag("--version", "zelk-redmine " + Engine::Application::version());
    app.require_subcommand(1);
    std::string url, project;
    bool verbose = false;
    app.add_option("--url", url, "the server, http(s)://HOST[:PORT][/PATH]");
    app.add_option("--project", project, "the project's numeric id");
    app.add_flag("--verbose", verbose, "write the server's answers to stderr");
    auto* list = app.add_subcommand("list", "one JSON line per issue (the first 100), then 'total N'");
    auto* members = app.add_subcommand("members", "one JSON line per membership");
    auto* update = app.add_subcommand("update", "change the given members of one issue");
    std::string id, subject, description, statusId, doneRatio, assignedToId;
    update->add_option("ID", id, "the issue's id")->required();
    auto* subjectOpt = update->add_option("--subject", subject, "new subject");
    auto* descriptionOpt = update->add_option("--description", description, "new description");
    update->add_option("--status-id", statusId, "new status id");
    update->add_option("--done-ratio", doneRatio, "new done ratio, 0 to 100");
    update->add_option("--assigned-to-id", assignedToId, "new assignee's user id");
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "zelk-redmine: %s\nTry 'zelk-redmine --help' for more information.\n",
                     message.c_str());
        return Usage;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? Done : Usage;  // --help, --version
        std::string message = e.what();
        // CLI11 answers a word it does not know with "A subcommand is required": name the word.
        if (app.get_subcommands().empty())
            for (const std::string& word : app.remaining())
                if (!word.empty() && word[0] != '-') {
                    message = "unknown command '" + word + "' (list, members or update)";
                    break;
                }
        return usage(message);
    }
    std::optional<Redmine::Server> given;
    if (!url.empty()) {
        given = ServerFromUrl(url);
        if (!given) return usage("--url: expected http://HOST[:PORT][/PATH] or https://...");
    }
    std::optional<long long> projectId;
    if (!project.empty() && !(projectId = Decimal(project, 1, 2147483647)))
        return usage("--project: expected a whole number from 1");
    std::optional<long long> issueId, status, ratio, assignee;
    if (*update) {
        if (!(issueId = Decimal(id, 1, 2147483647))) return usage("update: ID must be a whole number from 1");
        if (!statusId.empty() && !(status = Decimal(statusId, 1, 2147483647)))
            return usage("--status-id: expected a whole number from 1");
        if (!doneRatio.empty() && !(ratio = Decimal(doneRatio, 0, 100)))
            return usage("--done-ratio: expected 0 to 100");
        if (!assignedToId.empty() && !(assignee = Decimal(assignedToId, 1, 2147483647)))
            return usage("--assigned-to-id: expected a whole number from 1");
        if (!subjectOpt->count() && !descriptionOpt->count() && !status && !ratio && !assignee)
            return usage(
                "update: nothing to change (give --subject, --status-id, --done-ratio, --assigned-to-id or "
                "--description)");
        if (subjectOpt->count() && subject.empty()) return usage("--subject: must not be empty");
    }

    Engine::Log::SetInfoToStderr(verbose);
    Redmine& client = *Redmine::Instance();
    if (!given || !projectId) {
        Engine::AssetDatabase::SetRoot(AssetsRoot());
        const RedmineConfig* config = RedmineConfig::Instance();
        if (!config)
            return Fail(fmt::format("no --url and --project given, and no {} to read them from",
                                    RedmineConfig::ConfigName));
        if (!given) given = Redmine::Server{config->Protocol(), config->HostName(), config->ProjectId()};
        if (!projectId) projectId = config->ProjectId();
    }
    given->projectId = static_cast<int>(*projectId);
    client.SetServer(given);

    int code = Done;
    auto onError = [&](const std::string& message) { code = Fail(message); };
    if (*list) {
        client.GetTicketList(
            [](const TicketList& l) {
                for (const Ticket& t : l.issues) {
                    PrintLine({{"id", t.id},
                               {"subject", t.subject ? nlohmann::json(*t.subject) : nlohmann::json(nullptr)},
                               {"status", Name(t.status)},
                               {"tracker", Name(t.tracker)},
                               {"assigned_to", Name(t.assigned_to)},
                               {"done_ratio",
                                t.done_ratio ? nlohmann::json(*t.done_ratio) : nlohmann::json(nullptr)}});
                }
                std::cout << "total " << l.total_count << '\n';
            },
            onError);
    } else if (*members) {
        client.GetMemberList(
            [](const MemberList& l) {
                for (const Member& m : l.memberships) {
                    nlohmann::json roles = nlohmann::json::array();
                    for (const Status& r : m.roles) roles.push_back(r.name);
                    nlohmann::json line = {{"user", Name(m.user)}, {"roles", roles}};
                    if (m.group) line["group"] = m.group->name;
                    PrintLine(line);
                }
            },
            onError);
    } else if (*update) {
        const auto server = *client.CurrentServer();
        std::optional<Ticket> ticket;
        client.Exec<IssueAnswer>(
            fmt::format("{}://{}/issues/{}.json", server.protocol, server.hostName, *issueId),
            [&](const IssueAnswer& a) { ticket = a.issue; }, onError);
        if (code != Done) return code;
        if (!ticket || ticket->id != *issueId)
            return Fail(fmt::format("the server did not return issue {}", *issueId));
        if (subjectOpt->count()) ticket->subject = subject;
        if (descriptionOpt->count()) ticket->description = description;
        if (status) ticket->status = Status{static_cast<int>(*status), ""};
        if (ratio) ticket->done_ratio = static_cast<int>(*ratio);
        if (assignee) ticket->assigned_to = Status{static_cast<int>(*assignee), ""};
        client.UpdateTicket(
            *ticket, [&] { std::cout << "updated " << *issueId << '\n'; }, onError);
    }
    std::cout.flush();
    return code;
}
