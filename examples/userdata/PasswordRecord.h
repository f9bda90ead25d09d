#pragma once
#include <string>
#include <string_view>

namespace Examples {

// A text sealed under a typed password with Zelk's EncrypterExtension (key and IV from
// PBKDF2-HMAC-SHA-1 over the password and a salt; Rijndael-256 in CBC mode). Every Seal draws a
// fresh random salt, so the same password never gives the same key and IV twice. The stored form
// is one line of JSON: {"format": 1, "salt": "<Base64>", "data": "<Base64>"}.
//
// The cipher form has no integrity check of its own: a marker in front of the text tells a wrong
// password from a right one, and the text must then read back as what was sealed (UTF-8 JSON
// here), so a wrong password or damaged data is refused and never taken for a record.
class PasswordRecord {
public:
    enum class Result { Opened, WrongPassword, Damaged };

    // REQUIRES: a non-empty password.
    static std::string Seal(std::string_view password, std::string_view text);
    // The sealed text into `text` when the result is Opened; `text` is left alone otherwise.
    static Result Open(std::string_view password, std::string_view stored, std::string& text);
};

}  // namespace Examples
