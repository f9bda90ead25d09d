#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine::Web {

// Header fields in the order they were added or received. Names keep their spelling; look-ups
// ignore ASCII case, as HTTP does. Duplicates are kept (Find returns the first).
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields) : fields(fields) {}

    void Add(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    // Replaces the first field of that name (keeping its place), or appends.
    void Set(std::string_view name, std::string value);
    // Continues the last field's value with a space and `more` (a folded header line).
    void ExtendLast(std::string_view more);
    std::optional<std::string> Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name).has_value(); }
    // The value, or "" when absent.
    std::string Get(std::string_view name) const { return Find(name).value_or(std::string()); }

    const std::vector<Field>& Fields() const { return fields; }
    size_t Size() const { return fields.size(); }
    bool Empty() const { return fields.empty(); }
    void Clear() { fields.clear(); }

    static bool NameEquals(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields;
};

}  // namespace Engine::Web
