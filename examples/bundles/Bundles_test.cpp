// The asset-bundle example against a plain file server on loopback: downloads with progress, an
// asset of each bundle shown, the cache on the next run, and a missing bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "examples/ExampleProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tools/zelk-bundle/BundleTree.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The program's output sorted by kind of line. `progress` keeps the order of arrival, while
// `bundles` and `shown` are keyed by name, so a later line for the same bundle replaces the
// earlier one.
struct Lines {
    std::vector<double> progress;
    std::map<std::string, Json> bundles, shown;
};
// Expects JSON on every line: Json::parse throws on anything else, so a stray print or an empty
// line fails the test. A line with neither `progress` nor `bundle` is taken as a `shown` line.
Lines Read(const std::string& out) {
    Lines l;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        if (j.contains("progress"))
            l.progress.push_back(j["progress"]);
        else if (j.contains("bundle"))
            l.bundles[j["bundle"]] = j;
        else
            l.shown[j["shown"]] = j;
    }
    return l;
}

class BundlesExample : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folders.
    // Tests of one process share the path, which is why SetUp and TearDown both empty it.
    fs::path dir = fs::temp_directory_path() / ("zelk-bundles-example-" + std::to_string(::getpid()));
    Engine::Testing::LoopbackServer server;
    std::map<std::string, int64_t> sizes;  // bundle name -> file size

    void SetUp() override {
        fs::remove_all(dir);
        const char* source = std::getenv("PLUME_SOURCE_DIR");
        const ZelkBundle::BuildOptions o = ZelkBundle::LinuxTreeOptions(
            std::string(source ? source : ".") + "/assets/bundles", (dir / "tree").string());
        ZelkBundle::BuildResult built;
        std::string error;
        ASSERT_TRUE(ZelkBundle::BuildTree(o, built, error)) << error;
        for (const auto& b : built.bundles) sizes[b.name] = b.size;
        for (const std::string& file : built.written) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // The path the tree is served at, as a URL path ("/AssetBundles/1/Linux/common.bundle").
            server.Serve((fs::path("/") / fs::relative(file, o.out)).string(), bytes.str());
        }
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        server.Stop();
        fs::remove_all(dir);
    }
    // Runs within one test share the data folder and the bundle cache, so a second call sees what
    // the first one downloaded. `more` goes after the common arguments.
    Examples::ProcessResult Run(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--headless", "--server", server.BaseUrl() + "/", "--data-dir",
                                      (dir / "data").string()};
        args.insert(args.end(), more.begin(), more.end());
        // A bundle cache of this test's own.
        return Examples::RunProcess(EXAMPLE_BINARY, args, "", {"XDG_CACHE_HOME=" + (dir / "cache").string()});
    }
    // Counts over the server's whole request log, so the number adds up across the runs of a test.
    // Files of the tree that do not end in .bundle are left out.
    int BundleGets() const {
        int n = 0;
        for (const auto& r : server.Requests()) n += r.path.ends_with(".bundle");
        return n;
    }
};

TEST_F(BundlesExample, DownloadsWithProgressThenShowsAnAssetOfEachAndUsesTheCacheNextTime) {
    auto first = Run({"--show", "scenes/bonus", "--screenshot", (dir / "bundles.png").string()});
    ASSERT_EQ(first.code, 0) << first.err;
    Lines l = Read(first.out);
    // One line at each tenth of the bytes, also where a bundle arrives in one frame.
    EXPECT_EQ(l.progress, (std::vector<double>{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}));
    // The count check comes first because operator[] on the map would add a null entry for a
    // missing name.
    for (const char* name : {"common", "stages", "scenes/bonus"}) {
        ASSERT_TRUE(l.bundles.count(name)) << first.out;
        EXPECT_EQ(l.bundles[name]["state"], "downloaded");
        EXPECT_EQ(l.bundles[name]["bytes"], sizes[name]) << name;
    }
    EXPECT_EQ(l.shown["common"]["kind"], "texture");
    EXPECT_EQ(l.shown["common"]["width"], 64);
    EXPECT_EQ(l.shown["stages"]["asset"], "BonusStage02");
    EXPECT_GT(l.shown["stages"]["objects"].get<int>(), 1);
    EXPECT_EQ(l.shown["scenes/bonus"]["asset"], "BonusRoom");
    EXPECT_GT(fs::file_size(dir / "bundles.png"), 1000u);
    EXPECT_EQ(BundleGets(), 3);

    // The next run finds them in its cache; --clear-cache downloads them again.
    auto second = Run();
    ASSERT_EQ(second.code, 0) << second.err;
    l = Read(second.out);
    for (const auto& [name, line] : l.bundles) EXPECT_EQ(line["state"], "cached") << name;
    EXPECT_EQ(l.shown.size(), 3u);
    // Still 3, so the second run asked the server for no bundle.
    EXPECT_EQ(BundleGets(), 3);
    auto cleared = Run({"--clear-cache"});
    ASSERT_EQ(cleared.code, 0) << cleared.err;
    EXPECT_EQ(Read(cleared.out).bundles["common"]["state"], "downloaded");
    // 3 from the first run, 0 from the second and 3 from this one.
    EXPECT_EQ(BundleGets(), 6);
}

TEST_F(BundlesExample, AMissingBundleIsTriedAgainThenStopsTheRun) {
    Engine::Testing::LoopbackFault missing;
    missing.status = 404;
    server.SetFault("/AssetBundles/1/Linux/stages.bundle", missing);
    auto r = Run();
    EXPECT_EQ(r.code, 1);
    Lines l = Read(r.out);
    EXPECT_EQ(l.bundles["common"]["state"], "downloaded");
    EXPECT_EQ(l.bundles["stages"]["state"], "failed");
    EXPECT_EQ(l.bundles["stages"]["error"], "Null");
    // common arrived, yet nothing is shown: one failed bundle keeps back the assets of all three.
    EXPECT_TRUE(l.shown.empty());
    EXPECT_NE(r.err.find("stages: Null failed"), std::string::npos) << r.err;
    int stagesGets = 0;
    for (const auto& req : server.Requests()) stagesGets += req.path.ends_with("stages.bundle");
    EXPECT_EQ(stagesGets, 3);  // the first try and two more

    // The option's own check refuses the name while parsing, so this ends with 2 before an engine
    // starts and needs no --headless.
    auto bad = Examples::RunProcess(EXAMPLE_BINARY, {"--show", "nothing"});
    EXPECT_EQ(bad.code, 2);
    // main looks at whether --server was given, not at whether it has text, so an empty address is
    // refused instead of falling back to the configuration's.
    auto noHost = Examples::RunProcess(EXAMPLE_BINARY, {"--headless", "--server", ""});
    EXPECT_EQ(noHost.code, 2);
    EXPECT_NE(noHost.err.find("--server: '' is empty"), std::string::npos) << noHost.err;
}

}  // namespace
