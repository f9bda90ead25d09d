/*
 * Runs IsServerUrl over URLs it must accept and URLs it must refuse, and pins the exact reason for
 * each refusal.
 */
#include "engine/web/ServerUrl.h"

#include <gtest/gtest.h>

namespace Engine::Web {
namespace {

TEST(ServerUrlTest, OnlyAnHttpBaseWithAHostIsAServer) {
    // The upper-case scheme, the bracketed IPv6 host and the base with a path all have to pass.
    for (const char* good : {"http://127.0.0.1:8000/", "https://bundles.example", "HTTP://h:1/a/b",
                             "http://[::1]:80/", "http://h/AssetBundles/"}) {
        std::string why;
        EXPECT_TRUE(IsServerUrl(good, &why)) << good << ": " << why;
    }
    // Each row trips one test; port 99999 passes the text tests and is refused only by the
    // client's parser, as ports end at 65535.
    struct Case {
        const char* url;
        const char* why;
    } cases[] = {
        {"", "is empty"},
        {"127.0.0.1:8000", "must start with http:// or https://"},
        {"ftp://h/", "must start with http:// or https://"},
        {"file:///srv/bundles/", "must start with http:// or https://"},
        {"http://", "has no host"},
        {"http:///x", "has no host"},
        {"https://:80/", "has no host"},
        {"http://user:secret@h/", "holds a user name or password"},
        {"http://h/?v=1", "holds a query or fragment"},
        {"http://h/#top", "holds a query or fragment"},
        {"http://h /", "holds a blank or control character"},
        {"http://h\n/", "holds a blank or control character"},
        {"http://h:99999/", "is not a URL the HTTP client can read (host or port)"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(IsServerUrl(c.url, &why)) << c.url;
        // The wording is compared too, so changing a reason means changing this table.
        EXPECT_EQ(why, c.why) << c.url;
    }
}

}  // namespace
}  // namespace Engine::Web
