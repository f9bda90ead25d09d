#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "lib/foundation/core/SingletonClass.h"
#include "lib/foundation/issuetracker/RedmineConfig.h"
#include "lib/foundation/issuetracker/RedmineRecords.h"

namespace Zelk::Redmine {

// A client of Redmine's REST interface for development tools: the issues of the configured project
// (the first 100), its memberships, and an issue update. Each call blocks its thread for the whole
// exchange, then calls exactly one of its two callbacks on that thread: the success callback with
// the answer, or the error callback with a message (transport failure, an HTTP status of 400 or
// more with the server's own message, a malformed answer). The access key travels in the
// X-Redmine-API-Key header, never in a URL; no URL, key or credential reaches a log or a message.
// Answer bodies are written to the engine's log. Keeps no state between calls; any thread.
class Redmine : public SingletonClass<Redmine> {
public:
    static constexpr const char* ConfigName = RedmineConfig::ConfigName;
    // Seconds.
    static constexpr float ConnectTimeout = 10;
    static constexpr float TotalTimeout = 60;

    template <typename T>
    using SucceededDelegate = std::function<void(const T&)>;
    using SucceededEvent = std::function<void()>;
    using ErrorEvent = std::function<void(const std::string& message)>;

    // Where the server is: the configuration asset, read at every call, unless a tool has set one.
    struct Server {
        std::string protocol = "https";
        std::string hostName;
        int projectId = 1;
    };
    void SetServer(std::optional<Server> server) { serverOverride = std::move(server); }
    // The server the next call goes to; nullopt when neither is available.
    std::optional<Server> CurrentServer() const;

    // GET {protocol}://{host}/issues.json?project_id={project}&limit=100
    void GetTicketList(SucceededDelegate<TicketList> succeededEvent, ErrorEvent errorEvent);
    // GET {protocol}://{host}/projects/{project}/memberships.json
    void GetMemberList(SucceededDelegate<MemberList> succeededEvent, ErrorEvent errorEvent);
    // PUT {protocol}://{host}/issues/{ticket.id}.json?limit=100 with {"issue": {...}}
    void UpdateTicket(const Ticket& ticket, SucceededEvent succeededEvent, ErrorEvent errorEvent);

    // GET `url`, or PUT `body` (application/json) when there is one; T is read with FromJson (an
    // empty answer gives a default T). Types of other code take part with a FromJson of their own.
    template <typename T>
    void Exec(const std::string& url, SucceededDelegate<T> succeededEvent, ErrorEvent errorEvent) {
        Exec<T>(url, std::nullopt, std::move(succeededEvent), std::move(errorEvent));
    }
    template <typename T>
    void Exec(const std::string& url, const std::optional<std::string>& body,
              SucceededDelegate<T> succeededEvent, ErrorEvent errorEvent) {
        std::string text, error;
        if (!Transfer(url, body, text, error)) return Fail(errorEvent, error);
        T value{};
        if (!text.empty()) {
            const auto doc = Engine::ParseJson(text, &error);
            if (doc.is_discarded()) return Fail(errorEvent, "the answer is not JSON: " + error);
            if (!FromJson(doc, value, error))
                return Fail(errorEvent, "the answer has the wrong shape: " + error);
        }
        Succeed([&] {
            if (succeededEvent) succeededEvent(value);
        });
    }

private:
    // The exchange: true with the body of a 2xx answer, else false with a message fit to show.
    bool Transfer(const std::string& url, const std::optional<std::string>& body, std::string& text,
                  std::string& error) const;
    static void Fail(const ErrorEvent& errorEvent, const std::string& message);
    // Runs the success callback; what it throws is logged, and is not an error of the call.
    static void Succeed(const std::function<void()>& call);

    std::optional<Server> serverOverride;
};

// `text` with every occurrence of the secrets (and of the user-info part of URLs) masked, for
// anything that is logged or shown.
std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets);

}  // namespace Zelk::Redmine
