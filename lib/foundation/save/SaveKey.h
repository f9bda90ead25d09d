#pragma once
#include <functional>
#include <string>

#include "lib/foundation/core/Status.h"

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
    // The cipher key string into `key`: the first 16 characters (code points) of Get(), when they
    // make 16, 24 or 32 bytes of UTF-8. Otherwise `key` is left empty and the status says why:
    // NotFound when no key is configured (or it is empty), InvalidArgument when it cannot be used.
    static Status CipherKey(std::string& key);
};

}  // namespace Zelk
