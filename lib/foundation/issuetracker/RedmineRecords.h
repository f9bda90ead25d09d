#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::Redmine {

// The records of Redmine's REST interface that the client reads and writes; JSON member names are
// the field names. What the server may leave out or send as null is optional here, so an update
// built from a ticket sends only what the ticket had.

// A reference to a named Redmine object (project, tracker, status, user, role...).
struct Status {
    int id = 0;
    std::string name;
};

struct CustomField {
    int id = 0;
    std::string name;
    // The value; for a field with several values, all of them joined with ", ".
    std::string value;
    // Every value of a multi-valued field (empty for a single value).
    std::vector<std::string> values;
};

struct Ticket {
    int id = 0;
    std::optional<Status> project, tracker, status, priority, author, assigned_to, fixed_version;
    std::optional<std::string> subject, description, start_date, due_date;
    std::optional<int> done_ratio;
    std::optional<float> estimated_hours;
    std::vector<CustomField> custom_fields;
    std::string created_on, updated_on;
};

// One page of issues: at most 100 (the request's limit); total_count is the project's whole number.
struct TicketList {
    std::vector<Ticket> issues;
    int total_count = 0;
    int offset = 0;
    int limit = 0;
};

struct Member {
    int id = 0;
    std::optional<Status> project, user;
    // A membership of a group of users has a group in place of the user.
    std::optional<Status> group;
    std::vector<Status> roles;
};

struct MemberList {
    std::vector<Member> memberships;
    int total_count = 0;
    int offset = 0;
    int limit = 0;
};

// The members of an issue update, in the order they are sent.
struct UpdateTicket {
    std::optional<int> project_id, tracker_id, status_id, priority_id, assigned_to_id;
    std::optional<std::string> subject, description, start_date, due_date;
    std::optional<int> done_ratio;
    std::optional<float> estimated_hours;

    UpdateTicket() = default;
    // The ids of the ticket's references, and its own values; what the ticket lacks stays unset.
    explicit UpdateTicket(const Ticket& ticket);
};

struct RequestUpdateTicket {
    UpdateTicket issue;
    RequestUpdateTicket() = default;
    explicit RequestUpdateTicket(const Ticket& ticket) : issue(ticket) {}
};

// An answer whose content does not matter (an update's).
struct Response {};

// Reading the server's JSON. Members of the wrong type, and nulls, count as absent; only a
// document of the wrong shape (not an object, a list that is not an array) fails, with `error`.
bool FromJson(const nlohmann::json& j, Status& out, std::string& error);
bool FromJson(const nlohmann::json& j, CustomField& out, std::string& error);
bool FromJson(const nlohmann::json& j, Ticket& out, std::string& error);
bool FromJson(const nlohmann::json& j, TicketList& out, std::string& error);
bool FromJson(const nlohmann::json& j, Member& out, std::string& error);
bool FromJson(const nlohmann::json& j, MemberList& out, std::string& error);
bool FromJson(const nlohmann::json& j, Response& out, std::string& error);

// {"issue": {...}} with the set members of UpdateTicket in their order.
std::string ToJson(const RequestUpdateTicket& request);

}  // namespace Zelk::Redmine
