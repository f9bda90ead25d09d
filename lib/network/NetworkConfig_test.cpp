/*
 * Tests how a configuration is parsed, selected and overridden, using small JSON texts, and then
 * checks the shipped asset itself. The final test belongs to NetworkSaveData: the form of its
 * generated identifiers, when an account counts as entered, and its JSON form.
 */
#include "lib/network/NetworkConfig.h"

#include <gtest/gtest.h>

#include <cctype>

#include "engine/platform/FileUtil.h"
#include "lib/network/NetworkKeys.h"
#include "lib/network/NetworkSaveData.h"
#include "tests/support/EngineHarness.h"

namespace Zelk::Network {
namespace {

// Takes the bare "fields" object; if parsing fails, the test output carries the parser's or
// archive's reason.
std::unique_ptr<NetworkConfig> Config(const std::string& fields) {
    std::string error;
    auto c = NetworkConfig::FromJson(fields, &error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST(NetworkConfigTest, TheFirstEntryOfTheSelectedTypeWins) {
    auto c = Config(R"({"networkType": 1, "settingList": [
        {"networkType": 0, "protocolType": 0, "hostName": "vm", "initialSharedKey": "a"},
        {"networkType": 1, "protocolType": 1, "hostName": "dev.example/api", "initialSharedKey": "first"},
        {"networkType": 1, "protocolType": 0, "hostName": "other", "initialSharedKey": "second"}]})");
    EXPECT_EQ(NetworkType::Dev, c->Type());
    EXPECT_EQ("first", c->InitialSharedKey());
    EXPECT_EQ("Https://dev.example/api/", c->InitialApiUrl());
    // Type and protocol are omitted from both the configuration and its entry, so their defaults
    // match each other; timeout and retry count keep their defaults too.
    auto http = Config(R"({"settingList": [{"hostName": "127.0.0.1:8765"}]})");
    EXPECT_EQ("Http://127.0.0.1:8765/", http->InitialApiUrl());
    EXPECT_TRUE(http->IsConnectServer());
    EXPECT_FLOAT_EQ(10, http->TimeoutSeconds());
    EXPECT_EQ(2, http->RetryCount());
}

// Parsing accepts a type without an entry; only reading the settings fails. The second read must
// throw as well, since a failed search is not remembered.
TEST(NetworkConfigTest, NoEntryForTheTypeFailsTheFirstRead) {
    auto c = Config(R"({"networkType": 5, "settingList": [{"networkType": 0, "hostName": "vm"}]})");
    EXPECT_THROW(c->InitialApiUrl(), NetworkConfigError);
    EXPECT_THROW(c->InitialSharedKey(), NetworkConfigError);
    std::string error;
    // Enumerations are stored as integers, so the name "VM" is a field of the wrong type.
    EXPECT_FALSE(NetworkConfig::FromJson(R"({"networkType": "VM"})", &error));
    EXPECT_FALSE(NetworkConfig::FromJson("[", &error));
}

TEST(NetworkConfigTest, OverrideServerReplacesProtocolAndHost) {
    auto c = Config(R"({"settingList": [{"hostName": "vm", "initialSharedKey": "k"}]})");
    EXPECT_TRUE(c->OverrideServer("https://example.test:9/"));
    // The trailing slash is stripped when stored and added back by InitialApiUrl, so it appears
    // once.
    EXPECT_EQ("Https://example.test:9/", c->InitialApiUrl());
    EXPECT_EQ("k", c->InitialSharedKey());
    // In turn: another scheme, no host, a query, and no scheme at all.
    for (const char* bad : {"ftp://x/", "http://", "http://h/?q", "h:1"})
        EXPECT_FALSE(c->OverrideServer(bad)) << bad;
}

TEST(NetworkConfigTest, DeviceModelIsCutAtTheFirstPointWithoutSpaces) {
    EXPECT_EQ("AB12", NetworkConfig::CutDeviceModel("AB 12.3 build"));
    EXPECT_EQ("Pixel7Pro", NetworkConfig::CutDeviceModel("Pixel 7 Pro"));
    // The dot at position 0 leaves nothing in front of it.
    EXPECT_EQ("", NetworkConfig::CutDeviceModel(".x"));
}

TEST(NetworkConfigTest, TheShippedConfigurationHasALocalServerAndAUsableKey) {
    std::string text;
    std::error_code ec;
    ASSERT_TRUE(Engine::FileUtil::ReadFile(
        Engine::Testing::EngineHarness::ShippedAssets() + "/resources/Zelk.Network.Config.json", text, ec));
    // Here the text is the whole asset with its "type" and "fields", not the bare fields used
    // above.
    auto c = Config(text);
    EXPECT_EQ(NetworkType::VM, c->Type());
    EXPECT_EQ("Http://127.0.0.1:8765/", c->InitialApiUrl());
    EXPECT_TRUE(NetworkKeys::AesKey(c->InitialSharedKey()));
}

TEST(NetworkSaveDataTest, IdentifiersAreVersionFourAndAnAccountNeedsBothParts) {
    // 8-4-4-4-12 lowercase hex, version 4, RFC 4122 variant.
    auto form = [](const std::string& u) {
        if (u.size() != 36) return false;
        for (size_t i = 0; i < u.size(); ++i) {
            // The groups of 8, 4, 4, 4 and 12 digits put dashes at 8, 13, 18 and 23, which makes
            // 36 characters.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? u[i] != '-'
                     : !std::isxdigit(static_cast<unsigned char>(u[i])) ||
                           std::isupper(static_cast<unsigned char>(u[i])))
                return false;
        }
        // Position 14 opens the third group and holds the version; position 19 opens the fourth,
        // where variant bits 10xx allow only 8, 9, a or b.
        return u[14] == '4' && std::string("89ab").find(u[19]) != std::string::npos;
    };
    const std::string a = NetworkSaveData::NewUUID(), b = NetworkSaveData::NewUUID();
    EXPECT_TRUE(form(a)) << a;
    EXPECT_NE(a, b);
    NetworkSaveData d;
    EXPECT_FALSE(d.IsEntry());
    d.SetUserId("1");
    EXPECT_FALSE(d.IsEntry());
    d.SetPassword("p");
    EXPECT_TRUE(d.IsEntry());
    // Pins the saved member names and their order.
    EXPECT_EQ(R"({"uuid":"","userId":"1","password":"p"})", Engine::JsonUtility::ToJson(d));
}

}  // namespace
}  // namespace Zelk::Network
