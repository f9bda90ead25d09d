// Built by hand with pkg-config's flags, without CMake:
//   g++ -std=c++20 pkgconfig_check.cpp $(pkg-config --cflags --libs --static zelk) -o pkgconfig_check
// Round-trips a text through Zelk's password encryption and checks that the registrations of the
// libraries came along (the configuration type is known by name). Exit 0 when both hold.
#include <cstdio>
#include <string>

#include "engine/core/TypeInfo.h"
#include "lib/foundation/crypto/EncrypterExtension.h"

int main() {
    const std::string secret = "pkg-config works";
    const std::string sealed =
        Zelk::EncrypterExtension::EncryptByPassword("correct horse", "pepper-salt", secret);
    std::string opened = Zelk::EncrypterExtension::DecryptByPassword("correct horse", "pepper-salt", sealed);
    opened.erase(opened.find_last_not_of('\0') + 1);  // zero padding
    const bool registered = Engine::TypeRegistry::Find("Zelk.BasicConfig") != nullptr;
    std::printf("pkgconfig_check: round trip %s, registrations %s\n", opened == secret ? "ok" : "FAILED",
                registered ? "ok" : "MISSING");
    return opened == secret && registered ? 0 : 1;
}
