/*
 * Replaces secret values with a fixed mask before text is shown, deciding by name and not by
 * content. JSON text is parsed, copied recursively with the secret members replaced, and written
 * out again. Header lines use the same name test, so both forms agree on what is secret.
 */
#include "lib/foundation/core/SecretMask.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/base/JsonParse.h"

namespace Zelk {

namespace {
// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through untouched.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test must come first: for a shorter string the subtraction would wrap round and
    // substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A template so that both JSON kinds share one walk; the result has the same kind as the input,
// and ordered_json therefore keeps its member order.
template <typename J>
J MaskValue(const J& value) {
    if (value.is_object()) {
        J out = J::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (SecretMask::IsSecretName(it.key())) {
                const bool empty = it->is_string() && it->template get_ref<const std::string&>().empty();
                // Empty strings and nulls stay as they are, so a log still shows that the value
                // was absent. Anything else, including a number, array or object, becomes the mask
                // without being descended into.
                out[it.key()] = empty || it->is_null() ? *it : J(SecretMask::Masked);
            } else {
                out[it.key()] = MaskValue(*it);
            }
        }
        return out;
    }
    if (value.is_array()) {
        J out = J::array();
        for (const auto& item : value) out.push_back(MaskValue(item));
        return out;
    }
    return value;
}
}  // namespace

std::string SecretMask::Mask(std::string_view secret) {
    return secret.empty() ? std::string() : std::string(Masked);
}

bool SecretMask::IsSecretName(std::string_view name) {
    static constexpr std::array<std::string_view, 11> exact = {
        "pwd",       "password",         "sid", "sessionid", "session_id", "shared_key",
        "sharedkey", "initialsharedkey", "key", "secret",    "token"};
    const std::string n = Lower(name);
    if (std::find(exact.begin(), exact.end(), n) != exact.end()) return true;
    // The tail test catches prefixed names: "X-Redmine-API-Key" in lower case ends in "key", while
    // "keyboard" only begins with it.
    return EndsWith(n, "_key") || EndsWith(n, "key") || EndsWith(n, "password");
}

nlohmann::json SecretMask::MaskJson(const nlohmann::json& value) {
    return MaskValue(value);
}
nlohmann::ordered_json SecretMask::MaskJson(const nlohmann::ordered_json& value) {
    return MaskValue(value);
}

std::string SecretMask::MaskJsonText(std::string_view text) {
    // Invalid text comes back as a discarded value, and only its length is reported, so none of it
    // is echoed.
    nlohmann::ordered_json parsed = Engine::ParseJson<nlohmann::ordered_json>(text);
    if (parsed.is_discarded()) return fmt::format("[{} bytes, not JSON]", text.size());
    return MaskJson(parsed).dump();
}

std::string SecretMask::HeaderLine(std::string_view name, std::string_view value) {
    return fmt::format("{}: {}", name, IsSecretName(name) ? Mask(value) : std::string(value));
}

}  // namespace Zelk
