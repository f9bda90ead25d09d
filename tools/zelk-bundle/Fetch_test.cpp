#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/base/Gzip.h"
#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Texture2D.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/AssetLoaderFromResources.h"
#include "lib/assetbundle/AssetLoaderFromStreamingAssets.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/LoopbackServer.h"
#include "tools/zelk-bundle/BundleTree.h"

using namespace ZelkBundle;
using namespace Zelk::AssetBundle;
namespace fs = std::filesystem;

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string SampleSource() {
    return Engine::Testing::EngineHarness::ShippedAssets() + "/bundles";
}

// The sample built into `out` for the Linux folder, as the shipped configuration names it.
void BuildSample(const fs::path& out) {
    BuildResult result;
    std::string error;
    ASSERT_TRUE(BuildTree(LinuxTreeOptions(SampleSource(), out.string()), result, error)) << error;
}

struct FetchRun {
    int code = -1;
    std::vector<std::string> lines;  // standard output
};
// Standard error goes to `errors` (a file name).
FetchRun Fetch(const std::string& args, const std::string& errors = "/dev/null") {
    FetchRun r;
    FILE* p = popen((std::string(ZELK_BUNDLE_BINARY " fetch ") + args + " 2>" + errors).c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::string out;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (size_t start = 0; start < out.size();) {
        const size_t end = out.find('\n', start);
        r.lines.push_back(out.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return r;
}

// The member order matters: `temp` is taken from `h` and `out` from `temp`, and members are
// initialized in the order they are declared.
class FetchTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    fs::path temp = h.TempDir();
    fs::path out = temp / "out";

    // The tree has to exist before it is served, and the folder is registered before the server
    // starts.
    void SetUp() override {
        BuildSample(out);
        Testing::ServeFolder(server, out);
        ASSERT_TRUE(server.Start());
    }
    // Every run within a test gets the same cache folder, so a later run finds what an earlier one
    // downloaded unless it passes --clear-cache.
    std::string Args(const std::string& more = "") const {
        return "--server " + server.BaseUrl() + "/ --cache-dir " + (temp / "cache").string() + " " + more;
    }
    // Counts the requests recorded since the last ClearRequests; each match adds 1. The leading
    // slash keeps "stages.bundle" from also matching a longer name with that ending.
    int Gets(const std::string& file) const {
        int n = 0;
        for (const auto& r : server.Requests()) n += r.path.ends_with("/" + file);
        return n;
    }
    // Takes the expected byte count from the built file, so the tests hold no fixed sizes.
    // "scenes/bonus" reads 1/Linux/scenes/bonus.bundle under AssetBundles.
    std::string Size(const std::string& bundle) const {
        return std::to_string(fs::file_size(out / "AssetBundles/1/Linux" / (bundle + ".bundle")));
    }
};

}  // namespace

TEST_F(FetchTest, TheSampleLoadsThenComesFromTheCacheWithItsTrace) {
    const fs::path trace = temp / "trace.jsonl";
    FetchRun first = Fetch(Args("--trace " + trace.string()));
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.lines, (std::vector<std::string>{"common loaded None " + Size("common"),
                                                     "stages loaded None " + Size("stages"),
                                                     "scenes/bonus loaded None " + Size("scenes/bonus")}));
    FetchRun second = Fetch(Args());
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.lines, (std::vector<std::string>{"common cached None " + Size("common"),
                                                      "stages cached None " + Size("stages"),
                                                      "scenes/bonus cached None " + Size("scenes/bonus")}));
    EXPECT_EQ(Gets("common.bundle"), 1);
    EXPECT_EQ(Gets("CustomLinuxManifest"), 2);

    // Every line an event of the contract, frames never going back.
    std::ifstream in(trace);
    std::string line;
    std::map<std::string, int> seen;
    int64_t frame = 0;
    while (std::getline(in, line)) {
        auto e = nlohmann::json::parse(line);
        EXPECT_GE(e["frame"].get<int64_t>(), frame);
        frame = e["frame"];
        ++seen[e["event"]];
    }
    EXPECT_EQ(seen["bundleManifest"], 1);
    EXPECT_EQ(seen["bundleDownload"], 3);
    EXPECT_EQ(seen["bundleLoaded"], 3);
    EXPECT_EQ(seen["bundleUnloaded"], 3);
    EXPECT_EQ(seen["bundleLoaderReleased"], 1);
    EXPECT_GE(seen["bundleRequested"], 3);
}

TEST_F(FetchTest, FailuresEndWithTheirExitCodes) {
    struct Case {
        const char* what;
        std::string args;
        Engine::Testing::LoopbackFault fault;
        std::string path;  // where the fault applies
        int code;
        std::string stagesLine;  // "" when no bundle line is expected
        int stagesGets;
    };
    Engine::Testing::LoopbackFault missing, dropped, caseClash, hugeSize;
    missing.status = 404;
    dropped.drop = true;
    // Manifests a hostile server might send: 'common' depending on 'COMMON' (one name to every
    // look-up, so the request called itself until the stack ran out), and a size of 2^62.
    caseClash.replaceBody = true;
    caseClash.body =
        Engine::Gzip::Compress(FromHex("02000000"
                                       "06636f6d6d6f6e"
                                       "06434f4d4d4f4e"
                                       "01000000"
                                       "00000000"
                                       "01000000"
                                       "20" +
                                       std::string(64, '6') + "20" + std::string(64, '6') +
                                       "0100000000000000"
                                       "0100000000000000"
                                       "0000"));
    hugeSize.replaceBody = true;
    {
        CustomAssetBundleManifest m;
        m.Add("stages", {}, {}, int64_t(1) << 62, false);
        std::string error;
        EXPECT_TRUE(m.ToBytes(hugeSize.body, error)) << error;
    }
    const std::string stages = "/AssetBundles/1/Linux/stages.bundle";
    const std::string manifest = "/AssetBundles/1/Linux/CustomLinuxManifest";
    const Case cases[] = {
        {"404, ignored", "--bundle stages --on-error ignore", missing, stages, 1, "stages failed Null 0", 1},
        {"404, critical", "--bundle stages --on-error critical", missing, stages, 3, "stages failed Null 0",
         1},
        {"404, retried twice", "--bundle stages --on-error retry:2", missing, stages, 1,
         "stages failed Null 0", 3},
        // (libcurl sends a request again once when a kept-alive connection turns out dead)
        {"cut connection while offline", "--bundle stages --on-error ignore --offline", dropped, stages, 1,
         "stages failed NotConnected 0", -1},
        {"no manifest", "", missing, manifest, 4, "", 0},
        {"names that differ only in case", "--bundle common", caseClash, manifest, 4, "", 0},
        {"a size past the cap", "--bundle stages", hugeSize, manifest, 4, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.ClearFaults();
        server.ClearRequests();
        server.SetFault(c.path, c.fault);
        FetchRun r = Fetch(Args("--clear-cache " + c.args));
        EXPECT_EQ(r.code, c.code);
        bool found = c.stagesLine.empty();
        for (const auto& l : r.lines) found = found || l == c.stagesLine;
        EXPECT_TRUE(found) << (r.lines.empty() ? "" : r.lines.back());
        if (c.stagesGets >= 0) {
            EXPECT_EQ(Gets("stages.bundle"), c.stagesGets);
        }
        if (c.code == 4) {
            EXPECT_TRUE(r.lines.empty());
        }
    }
    // The device picks the platform folder: the phone asks for the Android tree (not built here).
    server.ClearFaults();
    server.ClearRequests();
    EXPECT_EQ(Fetch(Args("--device phone")).code, 4);
    EXPECT_EQ(Gets("CustomAndroidManifest"), 1);
}

TEST_F(FetchTest, SizeDownloadAndUsage) {
    const long long all =
        std::stoll(Size("common")) + std::stoll(Size("stages")) + std::stoll(Size("scenes/bonus"));
    EXPECT_EQ(Fetch(Args("--size")).lines,
              std::vector<std::string>{"download " + std::to_string(all) + " bytes"});
    FetchRun download = Fetch(Args("--download stages"));
    EXPECT_EQ(download.code, 0);
    EXPECT_EQ(download.lines, (std::vector<std::string>{"common loaded None " + Size("common"),
                                                        "stages loaded None " + Size("stages")}));
    EXPECT_EQ(Fetch(Args("--size --bundle stages")).lines, std::vector<std::string>{"download 0 bytes"});
    EXPECT_EQ(Fetch(Args("--size --clear-cache --bundle stages")).lines,
              std::vector<std::string>{
                  "download " + std::to_string(std::stoll(Size("common")) + std::stoll(Size("stages"))) +
                  " bytes"});
    for (const char* bad : {"--on-error retry", "--on-error retry:x", "--timeout -1", "--timeout abc",
                            "--deadline -1", "--deadline abc", "--deadline 1e-50", "--device toaster",
                            "--bundle ../up", "--version a/b", "--trace ''"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Fetch(Args(bad)).code, 2);
    }
    FetchRun noServer = Fetch("--bundle stages");
    EXPECT_EQ(noServer.code, 2);
    // Refused before any look-up (an empty server once made a DNS query for "AssetBundles"), and a
    // time-out that is 0 as a float (no limit at all) is not taken for a tiny one.
    const std::string cache = " --cache-dir " + (temp / "refused").string();
    for (const char* bad : {"--server ''", "--server http://", "--server http:///AssetBundles",
                            "--server 127.0.0.1:8000", "--server http://user:key@127.0.0.1/"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Fetch(std::string(bad) + cache).code, 2);
    }
    EXPECT_EQ(Fetch(Args("--timeout 1e-50")).code, 2);
    EXPECT_EQ(Fetch(Args("--timeout 0 --size")).code, 0) << "0 is no limit, as before";
    EXPECT_FALSE(fs::exists(temp / "refused"));
}

TEST_F(FetchTest, ABundleFetchedAgainForADamagedEntryIsReportedAsLoaded) {
    ASSERT_EQ(Fetch(Args("--bundle stages")).code, 0);
    // Every entry damaged on disk since it was stored (same size, one byte changed).
    int damaged = 0;
    for (const auto& e : fs::recursive_directory_iterator(temp / "cache")) {
        if (!e.is_regular_file()) continue;
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('\x7f');
        ++damaged;
    }
    ASSERT_EQ(damaged, 2);
    const fs::path trace = temp / "again.jsonl";
    FetchRun again = Fetch(Args("--bundle stages --trace " + trace.string()));
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.lines, (std::vector<std::string>{"common loaded None " + Size("common"),
                                                     "stages loaded None " + Size("stages")}));
    EXPECT_EQ(Gets("stages.bundle"), 2);
    std::ifstream in(trace);
    std::string line;
    int loaded = 0;
    while (std::getline(in, line)) {
        auto e = nlohmann::json::parse(line);
        if (e["event"] != "bundleLoaded") continue;
        ++loaded;
        EXPECT_FALSE(e["cached"].get<bool>()) << line;
    }
    EXPECT_EQ(loaded, 2);
    // Whole again: the next run reads them from the cache.
    EXPECT_EQ(Fetch(Args("--bundle stages")).lines,
              (std::vector<std::string>{"common cached None " + Size("common"),
                                        "stages cached None " + Size("stages")}));
}

TEST_F(FetchTest, ACacheThatCannotBeWrittenIsReportedOnceAndEveryBundleLoads) {
    const fs::path file = temp / "a-file";
    std::ofstream(file) << "not a folder";
    const fs::path errors = temp / "errors.txt";
    FetchRun r = Fetch("--server " + server.BaseUrl() + "/ --cache-dir " + file.string(), errors.string());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.lines.size(), 3u);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t said = 0;
    for (size_t at = text.find("nothing is being cached"); at != std::string::npos;
         at = text.find("nothing is being cached", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << text;
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
}

namespace {

class LocalBackEndTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;

    void Configure(int loadType) {
        h.WriteAsset(
            "resources/Zelk.AssetBundle.Config.json",
            fmt::format(R"({{"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {{"loadType": {},
                     "assetBundleFolderName": "AssetBundles", "defaultServerAddress": "", "timeOutSeconds": 10,
                     "defaultAssetVersion": "1", "filenameExtension": ".bundle", "customManifestExtension": ""}}}})",
                        loadType));
        h.WriteAsset("resources/Zelk.Basic.Config.json",
                     R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true}})");
        Engine::Application::SetDataPath(h.AssetsRoot());
    }
    void TearDown() override {
        AssetLoader::Release();
        h.Step();
        Engine::Application::Reset();
    }
    template <typename P>
    bool Run(P pred) {
        return h.StepUntil(pred, 600);
    }
};

}  // namespace

TEST_F(LocalBackEndTest, TheSampleLoadsFromTheStreamingAssetsFolder) {
    Configure(1);
    BuildSample(fs::path(h.AssetsRoot()) / "streaming");
    EXPECT_EQ(AssetLoaderFromStreamingAssets::Instance(), nullptr);
    bool ready = false;
    AssetLoader::Initialize([&] { ready = true; }, nullptr);
    ASSERT_TRUE(Run([&] { return ready; }));
    EXPECT_TRUE(AssetLoaderFromStreamingAssets::Instance());
    Engine::Texture2D* wood = nullptr;
    bool scene = false;
    AssetLoader::LoadAsObservable<Engine::Texture2D>("Common", "wood").Subscribe([&](Engine::Texture2D* t) {
        wood = t;
    });
    // The sample's scene is not named after its bundle, so the back end is asked for it by name.
    AssetLoaderFromStreamingAssets::Instance()->LoadScene(
        "scenes/bonus", "BonusRoom", Engine::LoadSceneMode::Additive,
        [&](Engine::Scene* s) { scene = s != nullptr; }, nullptr);
    ASSERT_TRUE(Run([&] { return wood && scene; })) << AssetBundleLog::Output();
    EXPECT_EQ(wood->width(), 64);
    EXPECT_TRUE(Engine::SceneManager::GetSceneByName("BonusRoom"));
    // Loaded once each, never through the cache.
    EXPECT_FALSE(AssetLoader::IsAlreadyDownloaded("common"));
    bool unloaded = false;
    AssetLoader::UnloadScene("scenes/bonus", false, [&] { unloaded = true; });
    h.Step(3);
    EXPECT_FALSE(unloaded) << "without unloading the scene, no callback";
    // After a release the next use makes a new back end.
    auto* first = AssetLoaderFromStreamingAssets::Instance();
    AssetLoader::Release();
    EXPECT_EQ(AssetLoaderFromStreamingAssets::Instance(), nullptr);
    AssetLoader::IsLoading();
    EXPECT_TRUE(AssetLoaderFromStreamingAssets::Instance());
    EXPECT_NE(AssetLoaderFromStreamingAssets::Instance(), first);
}

TEST_F(LocalBackEndTest, TheSampleLoadsFromTheResourcesFolder) {
    Configure(2);
    // The sample's files under resources/<bundle>/, and where their references point.
    for (const auto& entry : fs::recursive_directory_iterator(SampleSource())) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), SampleSource());
        fs::create_directories((fs::path(h.AssetsRoot()) / rel).parent_path());
        fs::copy_file(entry.path(), fs::path(h.AssetsRoot()) / rel, fs::copy_options::overwrite_existing);
    }
    fs::create_directories(fs::path(h.AssetsRoot()) / "resources/common");
    for (const char* f : {"images/wood.png", "sounds/chime.wav", "templates/Crate.json"})
        fs::copy_file(fs::path(SampleSource()) / f,
                      fs::path(h.AssetsRoot()) / "resources/common" / fs::path(f).filename());

    bool ready = false;
    AssetLoader::Initialize([&] { ready = true; }, nullptr);
    EXPECT_TRUE(ready) << "no manifest to wait for";
    EXPECT_TRUE(AssetLoaderFromResources::Instance());
    std::vector<Engine::Object*> assets;
    Engine::AudioClip* chime = nullptr;
    std::optional<ErrorType> missing;
    // Names [b, a]: in that order, whichever finishes first.
    AssetLoader::LoadAsObservable<Engine::Object>("common", std::vector<std::string>{"wood", "Crate"})
        .Subscribe([&](std::vector<Engine::Object*> v) { assets = v; });
    AssetLoader::LoadAsObservable<Engine::AudioClip>("common", "chime").Subscribe([&](Engine::AudioClip* c) {
        chime = c;
    });
    AssetLoader::LoadAsObservable<Engine::Object>("common", "ghost")
        .Subscribe([](Engine::Object*) {},
                   [&](std::exception_ptr e) {
                       try {
                           std::rethrow_exception(e);
                       } catch (const AssetBundleException& x) {
                           missing = x.GetErrorType();
                       }
                   });
    EXPECT_TRUE(AssetLoader::IsLoading());
    ASSERT_TRUE(Run([&] { return assets.size() == 2 && chime && missing; })) << AssetBundleLog::Output();
    EXPECT_TRUE(dynamic_cast<Engine::Texture2D*>(assets[0]));
    EXPECT_TRUE(dynamic_cast<Engine::GameObject*>(assets[1]));
    EXPECT_GT(chime->length(), 0.5f);
    EXPECT_EQ(*missing, ErrorType::Null) << "no variants: one attempt, then Null";
    EXPECT_FALSE(AssetLoader::IsLoading());

    // A variant of a missing path is found by the walk.
    AssetLoader::SetVariants(std::vector<std::string>{"hd"});
    fs::create_directories(fs::path(h.AssetsRoot()) / "resources/common.hd");
    fs::copy_file(fs::path(SampleSource()) / "images/wood.png",
                  fs::path(h.AssetsRoot()) / "resources/common.hd/plank.png");
    Engine::Texture2D* plank = nullptr;
    AssetLoader::LoadAsObservable<Engine::Texture2D>("common", "plank").Subscribe([&](Engine::Texture2D* t) {
        plank = t;
    });
    ASSERT_TRUE(Run([&] { return plank != nullptr; }));

    // A callback that releases the library hears its own load once, and nothing after.
    int calls = 0;
    AssetLoaderFromResources::Instance()->Load<Engine::Texture2D>(
        "common", "wood", false,
        [&](Engine::Texture2D*) {
            ++calls;
            AssetLoader::Release();
        },
        [&](const AssetBundleException&) { ++calls; });
    h.Step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AssetLoaderFromResources::LoadingCount(), 0);
}
