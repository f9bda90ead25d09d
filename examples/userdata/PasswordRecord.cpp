#include "examples/userdata/PasswordRecord.h"

#include <nlohmann/json.hpp>

#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/EncrypterExtension.h"
#include "lib/foundation/crypto/SecureRandom.h"

namespace Examples {
namespace {
constexpr int Format = 1;
constexpr std::string_view Marker = "ZELK-USERDATA-1\n";
constexpr std::size_t SaltBytes = 16;
}  // namespace

std::string PasswordRecord::Seal(std::string_view password, std::string_view text) {
    // The library takes the salt as text: the Base64 of random bytes is text and long enough.
    const std::string salt = Zelk::Base64::Encode(Zelk::SecureRandom::Bytes(SaltBytes));
    std::string plain(Marker);
    plain += text;
    nlohmann::json stored = {{"format", Format},
                             {"salt", salt},
                             {"data", Zelk::EncrypterExtension::EncryptByPassword(password, salt, plain)}};
    return stored.dump();
}

PasswordRecord::Result PasswordRecord::Open(std::string_view password, std::string_view stored,
                                            std::string& text) {
    const nlohmann::json j = nlohmann::json::parse(stored, nullptr, false);
    if (!j.is_object() || j.value("format", 0) != Format || !j.contains("salt") || !j["salt"].is_string() ||
        !j.contains("data") || !j["data"].is_string())
        return Result::Damaged;
    std::string plain;
    try {
        plain = Zelk::EncrypterExtension::DecryptByPassword(password, j["salt"].get<std::string>(),
                                                            j["data"].get<std::string>());
    } catch (const Zelk::CryptoException&) {
        return Result::Damaged;  // not Base64, not whole blocks, a salt too short
    }
    // Zero padding: the text itself never holds NUL (it is JSON).
    plain.erase(plain.find_last_not_of('\0') + 1);
    if (plain.compare(0, Marker.size(), Marker) != 0) return Result::WrongPassword;
    std::string opened = plain.substr(Marker.size());
    if (!nlohmann::json::accept(opened)) return Result::Damaged;
    text = std::move(opened);
    return Result::Opened;
}

}  // namespace Examples
