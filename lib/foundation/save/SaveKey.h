#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Zelk {

// Where encrypted save records get their key text (the configuration's EncryptHashKey). The
// application points the provider at its configuration once; tests set their own. Main thread only.
class SaveKey {
public:
    // Characters of the key text that make the cipher key.
    static constexpr int KeyCharacters = 16;

    using Provider = std::function<std::string()>;
    // An empty provider means "no key configured".
    static void SetProvider(Provider provider);
    // The provider's key text; empty without a provider or when it throws.
    static std::string Get();
    // The cipher key string: the first 16 characters (code points) of Get(), when they make 16, 24 or
    // 32 bytes of UTF-8. nullopt otherwise, with `error` (when given) saying why.
    static std::optional<std::string> CipherKey(std::string* error = nullptr);
};

}  // namespace Zelk
