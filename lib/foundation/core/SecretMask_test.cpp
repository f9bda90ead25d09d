/*
 * Checks masking on a nested document and on single names and header lines. The JSON comparison is
 * on exact text, so it covers member order and compact output as well as the masked values.
 */
#include "lib/foundation/core/SecretMask.h"

#include <gtest/gtest.h>

namespace Zelk {
namespace {

TEST(SecretMaskTest, SecretMembersAreMaskedAtAnyDepth) {
    const std::string text =
        R"({"api":{"atime":"t","uuid":"u-1"},"user":{"uid":"42","pwd":"hunter2"},)"
        R"("data":{"sessionid":"S","shared_key":"K","list":[{"password":"p"}],"empty_key":""}})";
    const std::string masked = SecretMask::MaskJsonText(text);
    // The password inside a list is masked too, while the empty "empty_key" stays empty although
    // its name is a secret one.
    EXPECT_EQ(R"({"api":{"atime":"t","uuid":"u-1"},"user":{"uid":"42","pwd":"***"},)"
              R"("data":{"sessionid":"***","shared_key":"***","list":[{"password":"***"}],"empty_key":""}})",
              masked);
    // The short secrets are searched for with their quotes, since a bare p also occurs in the name
    // "pwd".
    for (const char* secret : {"hunter2", "\"S\"", "\"K\"", "\"p\""})
        EXPECT_EQ(std::string::npos, masked.find(secret));
    EXPECT_EQ("[5 bytes, not JSON]", SecretMask::MaskJsonText("nope{"));
}

TEST(SecretMaskTest, NamesAndHeaderLines) {
    for (const char* name : {"pwd", "Password", "sid", "SessionId", "shared_key", "initialSharedKey",
                             "X-Redmine-API-Key", "key"})
        EXPECT_TRUE(SecretMask::IsSecretName(name)) << name;
    // Near misses: "uid" differs from "sid" by one letter, and "keyboard" has "key" at the wrong
    // end.
    for (const char* name : {"uid", "uuid", "hash", "Content-Type", "keyboard", "atime"})
        EXPECT_FALSE(SecretMask::IsSecretName(name)) << name;
    EXPECT_EQ("sid: ***", SecretMask::HeaderLine("sid", "abc"));
    EXPECT_EQ("hash: 00ff", SecretMask::HeaderLine("hash", "00ff"));
    EXPECT_EQ("", SecretMask::Mask(""));
}

}  // namespace
}  // namespace Zelk
