/*
 * Checks how the bundle base URL is built for each load type, how it is cached, the platform
 * folder names, the shipped configuration and the debug log lines. Most tests write a JSON
 * configuration into an engine harness and then call static functions that read it on first use.
 * Those results stay in process-wide state, so each test, and each block that needs another
 * configuration, makes its own harness first.
 */
#include "lib/assetbundle/AssetBundleUtil.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;

namespace {

// The load type goes in as a plain integer, so a test can also write a value outside the enum,
// such as 9. The server and version are pasted in unescaped and must not contain quotes or
// backslashes.
std::string Config(int loadType, const std::string& server, const std::string& version = "1") {
    return R"({"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {"loadType": )" +
           std::to_string(loadType) +
           R"(, "assetBundleFolderName": "AssetBundles", "defaultServerAddress": ")" + server +
           R"(", "timeOutSeconds": 10, "defaultAssetVersion": ")" + version +
           R"(", "filenameExtension": ".bundle", "customManifestExtension": ".gz"}})";
}

// May also be called after a lookup has failed: the caching test relies on the configuration being
// found once it is written.
void WriteConfig(const Engine::Testing::EngineHarness& h, const std::string& text) {
    h.WriteAsset("resources/Zelk.AssetBundle.Config.json", text);
}

}  // namespace

TEST(AssetBundleUtil, NetworkBaseUrlJoinsServerFolderVersionAndPlatform) {
    // Both spellings must give one slash before the folder. The harness is made inside the loop
    // because the first pass's URL would otherwise still be cached in the second.
    for (const char* server : {"http://127.0.0.1:8000/", "http://127.0.0.1:8000"}) {
        Engine::Testing::EngineHarness h;
        WriteConfig(h, Config(0, server));
        EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(), "http://127.0.0.1:8000/AssetBundles/1/Linux") << server;
        // The stored address keeps the configured spelling; only the URL gains a slash. This check
        // has to follow the URL call, which is what copies the default address in.
        EXPECT_EQ(AssetBundleUtil::ResourceServerAddress(), server);
    }
}

TEST(AssetBundleUtil, BaseUrlIsCachedOnceMadeAndRetriedWhileThereIsNoConfiguration) {
    Engine::Testing::EngineHarness h;
    // Compared as a difference, so errors counted before this point do not matter.
    const int errors = Engine::Log::ErrorCount();
    EXPECT_FALSE(AssetBundleUtil::PlatformBaseUrl());
    EXPECT_FALSE(AssetBundleUtil::PlatformBaseUrl());
    EXPECT_EQ(Engine::Log::ErrorCount() - errors, 1) << "a missing configuration is reported once";
    WriteConfig(h, Config(0, "http://s/"));
    // Set before the first URL that succeeds, so 7 replaces the configured default of 1.
    AssetBundleConfig::SetAssetVersion("7");
    EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(), "http://s/AssetBundles/7/Linux");
    // Both inputs change here, but the URL already made holds the old version and server and must
    // stay as it is.
    AssetBundleConfig::SetAssetVersion("8");
    AssetBundleUtil::SetResourceServerAddress("http://other/");
    EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(), "http://s/AssetBundles/7/Linux") << "cached for the run";
    AssetBundleConfig::SetAssetVersion("");
    EXPECT_EQ(AssetBundleConfig::AssetVersion(), "1") << "empty falls back to the default";
}

TEST(AssetBundleUtil, LocalFormsAndUnknownLoadType) {
    {
        Engine::Testing::EngineHarness h;
        WriteConfig(h, Config(1, "http://s/"));
        EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(),
                  "file://" + Engine::Application::streamingAssetsPath() + "/AssetBundles/1/Linux");
    }
    {
        Engine::Testing::EngineHarness h;
        WriteConfig(h, Config(2, "http://s/"));
        Engine::Application::SetDataPath("/opt/game/assets");
        EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(), "file:///opt/game/AssetBundles/1/Linux");
        Engine::Application::Reset();
    }
    {
        // The folder takes the last segment's place; an "Assets" higher up the path stays.
        Engine::Testing::EngineHarness h;
        WriteConfig(h, Config(2, "http://s/"));
        Engine::Application::SetDataPath("/home/Assets/game/Assets");
        EXPECT_EQ(AssetBundleUtil::PlatformBaseUrl(), "file:///home/Assets/game/AssetBundles/1/Linux");
        Engine::Application::Reset();
    }
    Engine::Testing::EngineHarness h;
    // The configuration exists here, so the missing URL comes from the load type alone.
    WriteConfig(h, Config(9, "http://s/"));
    EXPECT_FALSE(IsKnown(AssetBundleConfig::LoadType()));
    EXPECT_FALSE(AssetBundleUtil::PlatformBaseUrl());
}

TEST(AssetBundleUtil, PlatformFolders) {
    Engine::Testing::EngineHarness h;
    EXPECT_EQ(AssetBundleUtil::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform::Android), "Android");
    EXPECT_EQ(AssetBundleUtil::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform::IPhonePlayer),
              "iOS");
    EXPECT_EQ(AssetBundleUtil::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform::LinuxPlayer),
              "Linux");
    EXPECT_EQ(AssetBundleUtil::PlatformFolderForAssetBundles(), "Linux");
    // Vectors compare element by element, so the order of the folders is checked too.
    EXPECT_EQ(AssetBundleUtil::AllPlatformFolders(),
              (std::vector<std::string>{"OSX", "Windows", "iOS", "Android", "WebGL", "Linux"}));
}

TEST(AssetBundleUtil, ShippedConfigurationReads) {
    Engine::Testing::EngineHarness shipped(Engine::Testing::EngineHarness::ShippedAssets());
    AssetBundleConfig* c = AssetBundleConfig::Instance();
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->loadType, LoadType::Network);
    EXPECT_FALSE(c->assetBundleFolderName.empty());
    EXPECT_TRUE(c->defaultServerAddress.ends_with("/"));
    EXPECT_GT(c->timeOutSeconds, 0);
    EXPECT_FALSE(c->defaultAssetVersion.empty());
}

TEST(AssetBundleUtil, LogLinesInDebugMode) {
    Engine::Testing::EngineHarness h;
    Zelk::BasicConfig::SetDebugModeOverride(true);
    // These four calls pair cached or not with an asset name or none. The texts are compared
    // exactly, including the different capitals in "Load cached" and "Load Cached".
    AssetBundleLog::Succeeded("b", std::nullopt, true);
    AssetBundleLog::Succeeded("b", std::string("a"), true);
    AssetBundleLog::Succeeded("b");
    AssetBundleLog::Succeeded("b", std::string("a"));
    AssetBundleLog::Error("Null", "b", std::string("a"));
    AssetBundleLog::Error(
        Zelk::AssetBundle::AssetBundleException(Zelk::AssetBundle::ErrorType::Timeout).Message(), "b");
    AssetBundleLog::Format("LoadManifest: {0}", "http://s/x");
    const auto& lines = AssetBundleLog::Debug().Logs();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"Load cached: b", "Load Cached: b - a", "Load Succeeded: b",
                                        "Load Succeeded: b - a", "<color=red>Null: b - a</color>",
                                        "<color=red>: b</color>", "LoadManifest: http://s/x"}));
    EXPECT_EQ(AssetBundleLog::Debug().LogName(), "Zelk.AssetBundle.AssetBundleLog");
    AssetBundleLog::Clear();
    EXPECT_EQ(AssetBundleLog::Output(), "");
    // The override is static and would outlast this test. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
}
