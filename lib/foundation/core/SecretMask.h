#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Zelk {

// The one way a secret (a password, a session id, a key, a whole request body) reaches a log, a
// trace, an error message or a tool's output: masked. Stateless; any thread.
class SecretMask {
public:
    static constexpr const char* Masked = "***";

    // "***" for a non-empty secret, "" for an empty one (so that absence still shows).
    static std::string Mask(std::string_view secret);

    // Whether a JSON member or header of this name holds a secret (ASCII case ignored): pwd,
    // password, sid, sessionid, session_id, shared_key, sharedkey, initialsharedkey, key, secret,
    // token, and names ending in "_key", "key" or "password".
    static bool IsSecretName(std::string_view name);

    // A copy with the value of every secret member (at any depth) masked; arrays and objects under
    // such a member are masked whole.
    static nlohmann::json MaskJson(const nlohmann::json& value);
    static nlohmann::ordered_json MaskJson(const nlohmann::ordered_json& value);
    // The same on JSON text (compact output); text that is not JSON comes back as
    // "[N bytes, not JSON]" since it cannot be told what is secret in it.
    static std::string MaskJsonText(std::string_view text);

    // "Name: value", with the value masked when the name is a secret one.
    static std::string HeaderLine(std::string_view name, std::string_view value);
};

}  // namespace Zelk
