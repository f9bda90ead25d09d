/*
 * Builds Redmine request URLs, runs the HTTP exchange and turns its outcome into callbacks. The
 * ticket and member requests resolve the server through CurrentServer, then hand a URL to Exec,
 * which calls Transfer, parses the body and ends in Succeed or Fail. When no server is known, Fail
 * is called at once and nothing is sent. Transfer passes its error texts and the answers it logs
 * through MaskSecrets first.
 */
#include "lib/foundation/issuetracker/Redmine.h"

#include "engine/web/HttpClient.h"
#include "lib/foundation/core/StringFormat.h"

namespace Zelk::Redmine {

namespace {
constexpr const char* KeyHeader = "X-Redmine-API-Key";
constexpr const char* Masked = "***";

// "HTTP 422 Unprocessable Entity: Subject cannot be blank": the status and, when the server sent
// Redmine's {"errors": [...]}, its messages (never the whole body: it may be a long page).
std::string StatusMessage(const Engine::Web::HttpResponse& r) {
    std::string message = r.error.empty() ? StringFormat("HTTP {0}", r.status) : r.error;
    // A body that is not JSON, or has no errors array, leaves just the status. Otherwise the
    // strings in the array are joined: status 422 with errors A and B gives "HTTP 422: A; B" when
    // r.error is empty.
    const auto doc = Engine::ParseJson(r.body);
    if (doc.is_object() && doc.contains("errors") && doc["errors"].is_array()) {
        std::string said;
        for (const auto& e : doc["errors"])
            if (e.is_string()) {
                if (!said.empty()) said += "; ";
                said += e.get<std::string>();
            }
        if (!said.empty()) message += ": " + said;
    }
    return message;
}
}  // namespace

std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets) {
    for (const std::string& secret : secrets) {
        // An empty string is found at every position; each replacement would add three characters
        // while the search moves on by three, so the loop would never end.
        if (secret.empty()) continue;
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), Masked);
    }
    // user:password@ after a scheme
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        const size_t start = at + 3;
        const size_t end = text.find_first_of("/@ \t\n\"'", start);
        if (end != std::string::npos && text[end] == '@' && end > start)
            text.replace(start, end - start, Masked);
    }
    return text;
}

std::optional<Redmine::Server> Redmine::CurrentServer() const {
    // A server set by a tool wins, so requests can work without the configuration asset.
    if (serverOverride) return serverOverride;
    const RedmineConfig* config = RedmineConfig::Instance();
    if (!config) return std::nullopt;
    return Server{config->Protocol(), config->HostName(), config->ProjectId()};
}

void Redmine::GetTicketList(SucceededDelegate<TicketList> succeededEvent, ErrorEvent errorEvent) {
    const auto server = CurrentServer();
    if (!server)
        return Fail(errorEvent, StringFormat("no server: the resource '{0}' is missing", ConfigName));
    Exec<TicketList>(StringFormat("{0}://{1}/issues.json?project_id={2}&limit=100", server->protocol,
                                  server->hostName, server->projectId),
                     std::move(succeededEvent), std::move(errorEvent));
}

void Redmine::GetMemberList(SucceededDelegate<MemberList> succeededEvent, ErrorEvent errorEvent) {
    const auto server = CurrentServer();
    if (!server)
        return Fail(errorEvent, StringFormat("no server: the resource '{0}' is missing", ConfigName));
    Exec<MemberList>(StringFormat("{0}://{1}/projects/{2}/memberships.json", server->protocol,
                                  server->hostName, server->projectId),
                     std::move(succeededEvent), std::move(errorEvent));
}

void Redmine::UpdateTicket(const Ticket& ticket, SucceededEvent succeededEvent, ErrorEvent errorEvent) {
    const auto server = CurrentServer();
    if (!server)
        return Fail(errorEvent, StringFormat("no server: the resource '{0}' is missing", ConfigName));
    // The Response is dropped, and an empty answer also counts as success, since Exec then passes
    // a default one. What succeededEvent throws travels up to Succeed, which logs it.
    Exec<Response>(
        StringFormat("{0}://{1}/issues/{2}.json?limit=100", server->protocol, server->hostName, ticket.id),
        ToJson(RequestUpdateTicket(ticket)),
        [succeededEvent = std::move(succeededEvent)](const Response&) {
            if (succeededEvent) succeededEvent();
        },
        std::move(errorEvent));
}

bool Redmine::Transfer(const std::string& url, const std::optional<std::string>& body, std::string& text,
                       std::string& error) const {
    const std::string key = RedmineConfig::AccessKey();
    Engine::Web::HttpHeaders headers;
    // In a header, which the server takes in place of the key= parameter, so it never sits in a URL.
    if (!key.empty()) headers.Add(KeyHeader, key);
    if (body) headers.Add("Content-Type", "application/json");
    Engine::Web::HttpClientOptions options;
    options.connectTimeoutSeconds = ConnectTimeout;
    options.timeoutSeconds = TotalTimeout;
    // A redirect could carry the key's header to another host.
    options.maxRedirects = 0;
    const auto r = body ? Engine::Web::HttpClient::Put(url, *body, headers, options)
                        : Engine::Web::HttpClient::Get(url, headers, options);
    // No complete answer arrived, so there is no status to report. The URL is masked along with
    // the key, as a transport message may quote it.
    if (!r.completed) {
        error = MaskSecrets(r.timedOut ? "the server did not answer in time (" + r.error + ")"
                                       : (r.error.empty() ? std::string("the transfer failed") : r.error),
                            {url, key});
        return false;
    }
    if (!r.Ok()) {
        error = MaskSecrets(StatusMessage(r), {url, key});
        return false;
    }
    text = r.body;
    // An empty body is still a success and is simply not logged.
    if (!text.empty()) Engine::Log::Info(MaskSecrets("Redmine: " + text, {key}));
    return true;
}

// Without a callback the message goes to the log instead of being lost. An exception from the
// callback stops here and does not reach the caller of the request.
void Redmine::Fail(const ErrorEvent& errorEvent, const std::string& message) {
    if (!errorEvent) {
        Engine::Log::Warning("Redmine: " + message);
        return;
    }
    try {
        errorEvent(message);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Redmine: the error callback failed: ") + e.what());
    } catch (...) {
        Engine::Log::Error("Redmine: the error callback failed");
    }
}

// Exec calls this after its last possible Fail, so a throwing success callback does not also
// trigger the error callback.
void Redmine::Succeed(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Redmine: the success callback failed: ") + e.what());
    } catch (...) {
        Engine::Log::Error("Redmine: the success callback failed");
    }
}

}  // namespace Zelk::Redmine
