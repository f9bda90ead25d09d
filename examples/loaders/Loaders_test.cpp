// The resource-loader example as a user runs it: one tour over the three sources, then the same
// program without its streaming-assets folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "examples/ExampleProcess.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Must match LoaderDemo::Names, since these strings are the keys looked up in the program's
// output.
const char* const Names[] = {"bundle:images/wood", "streaming:images/wood", "resources:images/wood"};

class LoadersExample : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("zelk-loaders-example-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(LoadersExample, EachSourceSharesItsPictureAndTheLastHandleReleasesIt) {
    auto r = Examples::RunProcess(EXAMPLE_BINARY, {"--headless", "--data-dir", (dir / "data").string()});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    std::map<std::string, std::map<std::string, Json>> steps;  // step -> name -> line
    Json last;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        last = Json::parse(line);
        if (last.contains("step")) steps[last["step"]][last["name"]] = last;
    }
    const std::map<std::string, int> handles{{"load", 1}, {"share", 2}, {"give", 1}, {"release", 0}};
    for (const auto& [step, count] : handles)
        for (const char* name : Names) {
            ASSERT_TRUE(steps[step].count(name)) << step << " " << name << "\n" << r.out;
            const Json& line = steps[step][name];
            EXPECT_EQ(line["handles"], count) << step << " " << name;
            EXPECT_EQ(line["alive"], count > 0) << step << " " << name;
            if (count > 0) {
                EXPECT_EQ(line["width"], 64) << step << " " << name;
            }
        }
    for (const char* name : Names) EXPECT_EQ(steps["share"][name]["sameAsFirst"], true) << name;
    EXPECT_EQ(last, Json({{"released", true}, {"commonLoaded", false}}));

    // A picture mid-tour: two users of each.
    auto shot = Examples::RunProcess(EXAMPLE_BINARY,
                                     {"--headless", "--frames", "150", "--data-dir", (dir / "data").string(),
                                      "--screenshot", (dir / "loaders.png").string()});
    EXPECT_EQ(shot.code, 0) << shot.err;
    EXPECT_NE(shot.out.find("\"step\":\"share\""), std::string::npos) << shot.out;
    EXPECT_GT(fs::file_size(dir / "loaders.png"), 1000u);
}

TEST_F(LoadersExample, WithoutItsStreamingAssetsTheRunStopsWithTheReason) {
    // The example's source assets: everything but the bundle tree the build puts beside them.
    const char* source = std::getenv("PLUME_SOURCE_DIR");
    // Falls back to the working directory when the variable is unset.
    const std::string assets = std::string(source ? source : ".") + "/examples/loaders/assets";
    auto r = Examples::RunProcess(EXAMPLE_BINARY, {"--headless", "--data-dir", (dir / "data").string()}, "",
                                  {"PLUME_ASSETS=" + assets});
    EXPECT_EQ(r.code, 1);
    // The failure comes from AssetLoader::Initialize in Start, before Begin, so no step line may
    // appear.
    EXPECT_NE(r.err.find("zelk-example-loaders: the manifest: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("\"step\""), std::string::npos) << r.out;

    // A negative count must be refused while parsing, because ExampleHost treats values below 0 as
    // no limit given.
    auto bad = Examples::RunProcess(EXAMPLE_BINARY, {"--frames", "-3"});
    EXPECT_EQ(bad.code, 2);
}

}  // namespace
