#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Texture2D.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "tests/support/EngineHarness.h"
#include "tools/zelk-bundle/BundleTree.h"
#include "tools/zelk-bundle/Diff.h"
#include "tools/zelk-bundle/Inspect.h"
#include "tools/zelk-bundle/ToolRun.h"

using namespace ZelkBundle;
namespace fs = std::filesystem;

namespace {

// The error code is dropped, so a file that cannot be read has to be noticed by the caller's own
// comparison.
std::string Read(const fs::path& p) {
    std::string bytes;
    std::error_code ec;
    Engine::FileUtil::ReadFile(p.string(), bytes, ec);
    return bytes;
}

// Parent folders are made first because a stream does not create them. The temporary stream closes
// at the end of its statement, so the file is complete on return, and writing the same path again
// replaces the old text.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every file under a folder, relative path -> bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // A missing folder gives an empty map, just like a folder without files. The checks that
    // nothing was written rely on this, and empty folders left behind do not count against them.
    if (!fs::exists(root)) return out;
    for (auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = Read(e.path());
    return out;
}

std::string SampleSource() {
    return Engine::Testing::EngineHarness::ShippedAssets() + "/bundles";
}

class ZelkBundleTest : public ::testing::Test {
protected:
    // `h` has to stay declared before `temp`, whose initializer calls it; members are initialized
    // in the order of declaration.
    Engine::Testing::EngineHarness h;
    fs::path temp = h.TempDir();
};

}  // namespace

TEST_F(ZelkBundleTest, TheSampleBuildsTheSameBytesTwiceAndItsTreeLoads) {
    BuildResult first, second;
    std::string error;
    ASSERT_TRUE(BuildTree(LinuxTreeOptions(SampleSource(), (temp / "a").string()), first, error)) << error;
    ASSERT_TRUE(BuildTree(LinuxTreeOptions(SampleSource(), (temp / "b").string()), second, error)) << error;
    const auto a = Tree(temp / "a"), b = Tree(temp / "b");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 5u);
    const fs::path linux = temp / "a/AssetBundles/1/Linux";
    for (const char* file :
         {"common.bundle", "stages.bundle", "scenes/bonus.bundle", "Linux", "CustomLinuxManifest"})
        EXPECT_TRUE(fs::is_regular_file(linux / file)) << file;

    // The custom manifest lists every bundle with its file's size and hash, dependencies first.
    auto custom =
        Zelk::AssetBundle::CustomAssetBundleManifest::Parse(Read(linux / "CustomLinuxManifest"), error);
    ASSERT_TRUE(custom) << error;
    EXPECT_EQ(custom->GetAllDependencies("scenes/bonus"), (std::vector<std::string>{"common", "stages"}));
    for (const char* name : {"common", "stages", "scenes/bonus"}) {
        const std::string bytes = Read(linux / (std::string(name) + ".bundle"));
        EXPECT_EQ(custom->GetAssetBundleFileSize(name), int64_t(bytes.size())) << name;
        EXPECT_EQ(custom->GetAssetBundleHash(name), Engine::Hash128::Compute(bytes)) << name;
    }

    Engine::AssetBundle* manifestBundle = Engine::AssetBundle::LoadFromFile((linux / "Linux").string());
    ASSERT_TRUE(manifestBundle);
    auto* engineManifest = manifestBundle->LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(engineManifest);
    EXPECT_EQ(engineManifest->GetAllDependencies("scenes/bonus"),
              (std::vector<std::string>{"common", "stages"}));

    // The scene of the last bundle, through the scene manager, with templates of the other two.
    for (const char* name : {"common.bundle", "stages.bundle", "scenes/bonus.bundle"})
        ASSERT_TRUE(Engine::AssetBundle::LoadFromFile((linux / name).string())) << name;
    const int errors = Engine::Log::ErrorCount();
    auto op = Engine::SceneManager::LoadSceneAsync("BonusRoom");
    h.Step();
    ASSERT_TRUE(op->IsDone() && !op->Failed());
    Engine::Scene* scene = Engine::SceneManager::GetSceneByName("BonusRoom");
    ASSERT_TRUE(scene);
    Engine::GameObject* stage = nullptr;
    for (Engine::GameObject* root : scene->GetRootGameObjects())
        if (root->name() == "Stage") stage = root;
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->transform()->Find("Crate3")) << "a template of common inside a template of stages";
    EXPECT_EQ(Engine::Log::ErrorCount(), errors);
    auto* common = Engine::AssetBundle::FindLoaded("common");
    ASSERT_TRUE(common);
    auto* wood = common->LoadAsset<Engine::Texture2D>("wood");
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->width(), 64);
    auto* chime = common->LoadAsset<Engine::AudioClip>("chime");
    ASSERT_TRUE(chime);
    EXPECT_GT(chime->length(), 0.5f);
}

TEST_F(ZelkBundleTest, BadSourcesAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::string list;
        const char* message;
    };
    const Case cases[] = {
        {"unsafe name", R"({"bundles": {"../up": {"files": ["a.txt"]}}})", "'.' or '..' path segment"},
        {"capitalised name", R"({"bundles": {"Common": {"files": ["a.txt"]}}})", "capital letters"},
        {"space in a name", R"({"bundles": {"my bundle": {"files": ["a.txt"]}}})", "the character ' '"},
        {"unknown dependency", R"({"bundles": {"a": {"files": ["a.txt"], "dependencies": ["ghost"]}}})",
         "'a' depends on 'ghost'"},
        {"self-dependency", R"({"bundles": {"a": {"files": ["a.txt"], "dependencies": ["a"]}}})",
         "depends on itself"},
        {"cycle",
         R"({"bundles": {"a": {"files": ["a.txt"], "dependencies": ["b"]}, "b": {"files": ["b.txt"], "dependencies": ["a"]}}})",
         "depends on itself through its dependencies"},
        {"asset in two bundles", R"({"bundles": {"a": {"files": ["a.txt"]}, "b": {"files": ["a.txt"]}}})",
         "listed in bundle 'a' and in bundle 'b'"},
        {"two assets of one name", R"({"bundles": {"a": {"files": ["a.txt", "sub/a.txt"]}}})",
         "have the same name"},
        {"missing file", R"({"bundles": {"a": {"files": ["none.txt"]}}})", "is not a file under"},
        {"file outside the source", R"({"bundles": {"a": {"files": ["../secret.txt"]}}})",
         "'.' or '..' path segment"},
        {"repeated key", R"({"bundles": {"a": {"files": ["a.txt"]}, "a": {"files": ["b.txt"]}}})",
         "the key 'a' appears twice"},
        {"unknown key", R"({"bundles": {"a": {"files": ["a.txt"], "dependecies": []}}})",
         "unknown key 'dependecies'"},
        {"bad JSON file", R"({"bundles": {"a": {"files": ["bad.json"]}}})", "malformed JSON"},
        {"not the shape", R"({"bundle": {}})", "must be"},
    };
    const fs::path source = temp / "src";
    Write(source / "a.txt", "a");
    Write(source / "b.txt", "b");
    Write(source / "sub/a.txt", "sub");
    Write(source / "bad.json", "{");
    Write(temp / "secret.txt", "secret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(source / "bundles.json", c.list);
        BuildResult result;
        std::string error;
        EXPECT_FALSE(BuildTree(LinuxTreeOptions(source.string(), (temp / "out").string()), result, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(Tree(temp / "out").empty());
    }
    Write(source / "bundles.json", R"({"bundles": {"a": {"files": ["a.txt"]}}})");
    BuildOptions o = LinuxTreeOptions(source.string(), (temp / "out").string());
    for (auto [platform, version] :
         {std::pair{"Plan9", "1"}, std::pair{"Linux", "../1"}, std::pair{"Linux", "a/b"}}) {
        o.platforms = {platform};
        o.version = version;
        BuildResult result;
        std::string error;
        EXPECT_FALSE(BuildTree(o, result, error)) << platform << " " << version;
        EXPECT_TRUE(Tree(temp / "out").empty());
    }
}

TEST_F(ZelkBundleTest, InspectAndDiffDescribeTreesForScripts) {
    const fs::path source = temp / "src";
    Write(source / "a.txt", "alpha");
    Write(source / "b.txt", "beta");
    Write(source / "bundles.json",
          R"({"bundles": {"a": {"files": ["a.txt"]}, "b": {"files": ["b.txt"], "dependencies": ["a"]}}})");
    BuildResult result;
    std::string error, out;
    ASSERT_TRUE(BuildTree(LinuxTreeOptions(source.string(), (temp / "v1").string()), result, error)) << error;
    const fs::path linux1 = temp / "v1/AssetBundles/1/Linux";

    ASSERT_TRUE(Inspect((linux1 / "CustomLinuxManifest").string(), true, out, error)) << error;
    auto doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["kind"], "customManifest");
    ASSERT_EQ(doc["entries"].size(), 2u);
    EXPECT_EQ(doc["entries"][1]["name"], "b");
    EXPECT_EQ(doc["entries"][1]["dependencies"], nlohmann::json::array({"a"}));
    EXPECT_EQ(doc["entries"][1]["size"], int64_t(fs::file_size(linux1 / "b.bundle")));
    EXPECT_EQ(doc["entries"][1]["fileNameHash"],
              Zelk::AssetBundle::CustomAssetBundleManifest::GetAssetBunldeFileNameHash("b").ToString());
    ASSERT_TRUE(Inspect((linux1 / "a.bundle").string(), true, out, error)) << error;
    doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["kind"], "bundle");
    EXPECT_EQ(doc["assets"][0]["kind"], "text");
    EXPECT_EQ(doc["assets"][0]["size"], 5);
    ASSERT_TRUE(Inspect((linux1 / "Linux").string(), true, out, error)) << error;
    EXPECT_EQ(nlohmann::json::parse(out)["kind"], "engineManifest");
    EXPECT_FALSE(Inspect((source / "a.txt").string(), false, out, error));

    // b changes, c comes, a stays: the client downloads b and c.
    Write(source / "b.txt", "beta, longer now");
    Write(source / "c.txt", "gamma");
    Write(
        source / "bundles.json",
        R"({"bundles": {"a": {"files": ["a.txt"]}, "b": {"files": ["b.txt"], "dependencies": ["a"]}, "c": {"files": ["c.txt"]}}})");
    BuildOptions o = LinuxTreeOptions(source.string(), (temp / "v2").string());
    o.version = "2";
    ASSERT_TRUE(BuildTree(o, result, error)) << error;
    EXPECT_EQ(Diff((temp / "v1").string(), (temp / "v1").string(), false, out, error), 0);
    ASSERT_EQ(Diff((temp / "v1").string(), (temp / "v2").string(), true, out, error), 1);
    doc = nlohmann::json::parse(out);
    const auto& linux = doc["platforms"][0];
    EXPECT_EQ(linux["platform"], "Linux");
    EXPECT_EQ(linux["added"][0]["name"], "c");
    EXPECT_EQ(linux["changed"][0]["name"], "b");
    EXPECT_TRUE(linux["removed"].empty());
    EXPECT_EQ(linux["downloadBytes"], int64_t(fs::file_size(temp / "v2/AssetBundles/2/Linux/b.bundle") +
                                              fs::file_size(temp / "v2/AssetBundles/2/Linux/c.bundle")));
    EXPECT_EQ(Diff((temp / "v1").string(), (temp / "missing").string(), false, out, error), 2);
    EXPECT_EQ(Diff((linux1 / "CustomLinuxManifest").string(), (temp / "v2").string(), false, out, error), 2);
}

TEST_F(ZelkBundleTest, TheCommandLineKeepsItsExitCodes) {
    EXPECT_EQ(RunTool("--help").code, 0);
    EXPECT_NE(RunTool("--help").out.find("inspect"), std::string::npos);
    EXPECT_EQ(RunTool("--version").code, 0);
    EXPECT_EQ(RunTool("").code, 2);
    EXPECT_EQ(RunTool("build").code, 2);
    EXPECT_EQ(RunTool("frobnicate").code, 2);
    const std::string out = (temp / "cli").string();
    const ToolRun built = RunTool("build '" + SampleSource() + "' '" + out +
                                  "' --platform Linux --extension .bundle --version 3");
    EXPECT_EQ(built.code, 0);
    EXPECT_NE(built.out.find("scenes/bonus "), std::string::npos) << built.out;
    EXPECT_TRUE(fs::is_regular_file(out + "/AssetBundles/3/Linux/stages.bundle"));
    EXPECT_EQ(RunTool("inspect '" + out + "/AssetBundles/3/Linux/stages.bundle'").code, 0);
    // Reading a manifest says nothing on stderr (no complaint about a game configuration).
    const ToolRun inspected = RunTool("inspect '" + out + "/AssetBundles/3/Linux/CustomLinuxManifest'",
                                      (temp / "err.txt").string());
    EXPECT_EQ(inspected.code, 0);
    EXPECT_EQ(inspected.err, "");
    EXPECT_EQ(RunTool("inspect '" + out + "/none'").code, 1);
    EXPECT_EQ(RunTool("diff '" + out + "' '" + out + "'").code, 0);
    EXPECT_EQ(RunTool("build '" + (temp / "nowhere").string() + "' '" + out + "'").code, 1);
}
