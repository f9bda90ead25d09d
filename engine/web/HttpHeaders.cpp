/*
 * Keeps header fields in a plain vector searched from the front, so order and duplicates survive
 * and a look-up costs one pass.
 */
#include "engine/web/HttpHeaders.h"

namespace Engine::Web {

bool HttpHeaders::NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded, by hand, so the result does not depend on the locale and bytes
        // above 127 must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void HttpHeaders::Set(std::string_view name, std::string value) {
    for (auto& f : fields) {
        if (NameEquals(f.first, name)) {
            f.second = std::move(value);
            return;
        }
    }
    fields.emplace_back(std::string(name), std::move(value));
}

void HttpHeaders::ExtendLast(std::string_view more) {
    // A folded line with no field before it has nothing to continue and is dropped.
    if (fields.empty()) return;
    fields.back().second += ' ';
    fields.back().second += more;
}

std::optional<std::string> HttpHeaders::Find(std::string_view name) const {
    for (const auto& f : fields) {
        if (NameEquals(f.first, name)) return f.second;
    }
    return std::nullopt;
}

}  // namespace Engine::Web
