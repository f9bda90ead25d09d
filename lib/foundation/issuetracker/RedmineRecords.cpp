#include "lib/foundation/issuetracker/RedmineRecords.h"

#include <fmt/format.h>

#include <limits>
#include <string>

namespace Zelk::Redmine {

namespace {
using nlohmann::json;

// Folds a missing member and an explicit null into one nullptr, so the lookups below need a single
// test. The pointer refers into object and is valid only as long as that is.
const json* Field(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<int> Int(const json& object, const char* name) {
    const json* v = Field(object, name);
    // Tests how the number is written: 5 passes, while 5.0 is a floating-point value and counts as
    // absent.
    if (!v || !v->is_number_integer()) return std::nullopt;
    const auto n = v->get<int64_t>();
    // The value is read as 64 bits first so that the range can be tested before narrowing:
    // 3000000000 gives nullopt, not a wrapped negative number.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<float> Float(const json& object, const char* name) {
    const json* v = Field(object, name);
    // Unlike Int, this takes both kinds of number, so 2 and 2.5 are equally good.
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<float>();
}

std::optional<std::string> String(const json& object, const char* name) {
    const json* v = Field(object, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<Status> Reference(const json& object, const char* name) {
    const json* v = Field(object, name);
    if (!v || !v->is_object()) return std::nullopt;
    Status s;
    std::string unused;
    // Cannot fail, because the object test above is the only one this overload makes; its error
    // text is therefore dropped. A reference without an id gets 0.
    FromJson(*v, s, unused);
    return s;
}

// An array member of objects read one by one; an absent or null member is an empty list.
template <typename T>
bool Items(const json& object, const char* name, std::vector<T>& out, std::string& error) {
    // Cleared before anything else, so a reused record does not keep old items when the member is
    // absent.
    out.clear();
    const json* v = Field(object, name);
    if (!v) return true;
    if (!v->is_array()) {
        error = fmt::format("'{}' is not an array", name);
        return false;
    }
    out.reserve(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        T item;
        if (!FromJson((*v)[i], item, error)) {
            // Each level puts its own position in front, which yields texts such as "issues[2]:
            // custom_fields[0]: not a JSON object". The items read before the bad one remain in
            // out.
            error = fmt::format("{}[{}]: {}", name, i, error);
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

bool IsObject(const json& j, std::string& error) {
    if (j.is_object()) return true;
    error = "not a JSON object";
    return false;
}

// One page of a listing: its items under `name`, and where the page stands in the whole.
template <typename Page, typename T>
bool ReadPage(const json& j, const char* name, Page& out, std::vector<T>& items, std::string& error) {
    if (!IsObject(j, error)) return false;
    // The counts are lenient and fall back to 0; only the item list below can still make the page
    // fail.
    out.total_count = Int(j, "total_count").value_or(0);
    out.offset = Int(j, "offset").value_or(0);
    out.limit = Int(j, "limit").value_or(0);
    return Items(j, name, items, error);
}

// A float as its shortest text reads, so 0.1f goes out as 0.1, not 0.10000000149011612.
double AsWritten(float v) {
    return std::stod(fmt::format("{}", v));
}
}  // namespace

bool FromJson(const json& j, Status& out, std::string& error) {
    if (!IsObject(j, error)) return false;
    out.id = Int(j, "id").value_or(0);
    out.name = String(j, "name").value_or("");
    return true;
}

bool FromJson(const json& j, CustomField& out, std::string& error) {
    if (!IsObject(j, error)) return false;
    out.id = Int(j, "id").value_or(0);
    out.name = String(j, "name").value_or("");
    // Both are emptied first, so a null, missing or object value leaves the field without any
    // value.
    out.value.clear();
    out.values.clear();
    if (const json* v = Field(j, "value")) {
        if (v->is_string()) {
            out.value = v->get<std::string>();
        } else if (v->is_array()) {
            for (const auto& item : *v) {
                if (!item.is_string()) continue;
                out.values.push_back(item.get<std::string>());
                // The array ["a", "b"] fills values with both strings and value with "a, b". The
                // separator goes in only once value has text.
                if (!out.value.empty()) out.value += ", ";
                out.value += out.values.back();
            }
        } else if (v->is_number() || v->is_boolean()) {
            // The JSON text serves as the value: 12 becomes "12" and true becomes "true". A single
            // value of this kind leaves values empty.
            out.value = v->dump();
        }
    }
    return true;
}

bool FromJson(const json& j, Ticket& out, std::string& error) {
    if (!IsObject(j, error)) return false;
    out.id = Int(j, "id").value_or(0);
    // References and the optional members keep absence visible, where the id and the two
    // timestamps fall back to 0 and "". UpdateTicket relies on that difference to decide what to
    // send.
    out.project = Reference(j, "project");
    out.tracker = Reference(j, "tracker");
    out.status = Reference(j, "status");
    out.priority = Reference(j, "priority");
    out.author = Reference(j, "author");
    out.assigned_to = Reference(j, "assigned_to");
    out.fixed_version = Reference(j, "fixed_version");
    out.subject = String(j, "subject");
    out.description = String(j, "description");
    out.start_date = String(j, "start_date");
    out.due_date = String(j, "due_date");
    out.done_ratio = Int(j, "done_ratio");
    out.estimated_hours = Float(j, "estimated_hours");
    out.created_on = String(j, "created_on").value_or("");
    out.updated_on = String(j, "updated_on").value_or("");
    // Once j is known to be an object, this is the one step that can fail, and the members above
    // are then already set.
    return Items(j, "custom_fields", out.custom_fields, error);
}

bool FromJson(const json& j, TicketList& out, std::string& error) {
    // The page and its vector are passed separately because the two list types name their vectors
    // differently.
    return ReadPage(j, "issues", out, out.issues, error);
}

bool FromJson(const json& j, Member& out, std::string& error) {
    if (!IsObject(j, error)) return false;
    out.id = Int(j, "id").value_or(0);
    out.project = Reference(j, "project");
    out.user = Reference(j, "user");
    out.group = Reference(j, "group");
    return Items(j, "roles", out.roles, error);
}

bool FromJson(const json& j, MemberList& out, std::string& error) {
    return ReadPage(j, "memberships", out, out.memberships, error);
}

bool FromJson(const json&, Response&, std::string&) {
    return true;
}

UpdateTicket::UpdateTicket(const Ticket& t) {
    // Keeps the id of a reference and drops its name. The author, fixed version and custom fields
    // of a ticket are not part of an update.
    auto id = [](const std::optional<Status>& s) { return s ? std::optional<int>(s->id) : std::nullopt; };
    project_id = id(t.project);
    tracker_id = id(t.tracker);
    status_id = id(t.status);
    priority_id = id(t.priority);
    assigned_to_id = id(t.assigned_to);
    subject = t.subject;
    description = t.description;
    start_date = t.start_date;
    due_date = t.due_date;
    done_ratio = t.done_ratio;
    estimated_hours = t.estimated_hours;
}

std::string ToJson(const RequestUpdateTicket& request) {
    const UpdateTicket& u = request.issue;
    // ordered_json keeps the order of insertion, where plain json would sort by name. Starting
    // from an explicit object makes an update with nothing set read {"issue":{}} instead of
    // holding null.
    nlohmann::ordered_json issue = nlohmann::ordered_json::object();
    auto put = [&](const char* name, const auto& value) {
        // Tests whether the optional is set, not what it holds, so a done_ratio of 0 or an empty
        // description is still sent.
        if (value) issue[name] = *value;
    };
    put("project_id", u.project_id);
    put("tracker_id", u.tracker_id);
    put("status_id", u.status_id);
    put("priority_id", u.priority_id);
    put("assigned_to_id", u.assigned_to_id);
    put("subject", u.subject);
    put("description", u.description);
    put("start_date", u.start_date);
    put("due_date", u.due_date);
    put("done_ratio", u.done_ratio);
    // Bypasses put because the float must pass through AsWritten before it is stored as a double.
    if (u.estimated_hours) issue["estimated_hours"] = AsWritten(*u.estimated_hours);
    nlohmann::ordered_json body;
    body["issue"] = std::move(issue);
    return body.dump();
}

}  // namespace Zelk::Redmine
