#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/Texture2D.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/LoopbackServer.h"
#include "tools/zelk-bundle/ToolRun.h"

using namespace ZelkBundle;
namespace fs = std::filesystem;

namespace {

class TextureCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Texture2D picture(7, 3);
        auto png = picture.EncodeToPNG();
        server.Serve("/pics/p.png", std::string(png.begin(), png.end()), "image/png");
        server.Serve("/pics/junk.png", "<html>this is no picture at all</html>", "text/html");
        ASSERT_TRUE(server.Start());
        data = h.TempDir() + "/data";
    }
    std::string Args(const std::string& path, const std::string& name, const std::string& hash) const {
        return "texture " + server.BaseUrl() + path + " --file-name '" + name + "' --hash " + hash +
               " --data-dir '" + data + "'";
    }

    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    std::string data;
};

TEST_F(TextureCommandTest, LoadsFromTheNetworkThenFromTheCache) {
    ToolRun first = RunTool(Args("/pics/p.png", "p.png", "v1"));
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.out, "p.png network 7x3\n");
    ToolRun second = RunTool(Args("/pics/p.png", "p.png", "v1"));
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out, "p.png cache 7x3\n");
    EXPECT_EQ(server.RequestCount(), 1);

    // --preload fills the cache; of a current copy it only reports it.
    EXPECT_EQ(RunTool(Args("/pics/p.png", "sub/q.png", "v1") + " --preload").out, "sub/q.png network 7x3\n");
    EXPECT_EQ(RunTool(Args("/pics/p.png", "sub/q.png", "v1") + " --preload").out, "sub/q.png cache 7x3\n");
    EXPECT_TRUE(fs::is_regular_file(data + "/textures/sub/q.png"));
    EXPECT_EQ(server.RequestCount(), 2);

    // The trace names each outcome.
    const std::string trace = h.TempDir() + "/trace.jsonl";
    EXPECT_EQ(RunTool(Args("/pics/p.png", "p.png", "v1") + " --trace '" + trace + "'").code, 0);
    EXPECT_EQ(RunTool(Args("/pics/junk.png", "j.png", "v1") + " --trace - ").code, 1);
    std::ifstream in(trace);
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(in, line))
        if (auto e = nlohmann::json::parse(line); e["event"].get<std::string>().starts_with("texture"))
            events.push_back(e);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "textureLoaded");
    EXPECT_EQ(events[0]["fileName"], "p.png");
    EXPECT_EQ(events[0]["source"], "cache");
}

TEST_F(TextureCommandTest, FailuresExitOneAndUsageErrorsTwo) {
    EXPECT_EQ(RunTool(Args("/pics/missing.png", "m.png", "v1")).code, 1);
    EXPECT_EQ(RunTool(Args("/pics/junk.png", "j.png", "v1")).code, 1);
    // The name climbs out of the data folder; the next check looks for the file right where it
    // would have landed.
    EXPECT_EQ(RunTool(Args("/pics/p.png", "../escape.png", "v1")).code, 1);
    EXPECT_FALSE(fs::exists(fs::path(data).parent_path() / "escape.png"));
    // Leaves out --hash and --data-dir, which are required, so parsing fails before anything is
    // loaded.
    EXPECT_EQ(RunTool("texture " + server.BaseUrl() + "/pics/p.png --file-name x.png").code, 2);
    EXPECT_EQ(RunTool("texture --help").code, 0);
    // Nothing reached the cache but the settings.
    for (auto& e : fs::recursive_directory_iterator(data)) {
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().filename(), "settings.json");
        }
    }
}

}  // namespace
