#pragma once
// Test and benchmark support (not part of the library): small bundle trees laid out the way
// `zelk-bundle build` writes them, and a loopback server that hands out a folder like a plain
// HTTP server does.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Hash128.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/platform/FileUtil.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "tests/support/LoopbackServer.h"

namespace Zelk::AssetBundle::Testing {

// One bundle holding one text asset named after the bundle's last segment (".txt"), and the
// further text assets of `more` (file name, text).
struct TestBundle {
    TestBundle(std::string n, std::vector<std::string> deps = {}, std::string t = "text",
               std::vector<std::pair<std::string, std::string>> m = {})
        : name(std::move(n)), dependencies(std::move(deps)), text(std::move(t)), more(std::move(m)) {}
    std::string name;
    std::vector<std::string> dependencies;
    std::string text;
    std::vector<std::pair<std::string, std::string>> more;
};

inline std::string BundleBytes(const TestBundle& b) {
    Engine::BundleWriter w(b.name);
    std::string error;
    const auto slash = b.name.rfind('/');
    w.Add(Engine::AssetKind::Text, (slash == std::string::npos ? b.name : b.name.substr(slash + 1)) + ".txt",
          b.text, error);
    for (const auto& [file, text] : b.more) w.Add(Engine::AssetKind::Text, file, text, error);
    return w.Finish();
}

// The asset-bundle configuration (a resource file's text) for a bundle server at `serverBase`
// (no trailing "/"), with folder AssetBundles, version 1 and the ".bundle" extension.
inline std::string ConfigJson(const std::string& serverBase, float timeOutSeconds, int loadType = 0) {
    return fmt::format(R"({{"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {{"loadType": {},
                     "assetBundleFolderName": "AssetBundles", "defaultServerAddress": "{}/", "timeOutSeconds": {},
                     "defaultAssetVersion": "1", "filenameExtension": ".bundle", "customManifestExtension": ""}}}})",
                       loadType, serverBase, timeOutSeconds);
}

// Writes the bundles ("<name>.bundle") and the custom manifest ("Custom<platform>Manifest") into
// `platformFolder` (".../AssetBundles/1/Linux"), replacing what was there.
inline void WriteTree(const std::filesystem::path& platformFolder, const std::vector<TestBundle>& bundles,
                      const std::string& platform = "Linux") {
    CustomAssetBundleManifest manifest;
    for (const TestBundle& b : bundles) {
        const std::string bytes = BundleBytes(b);
        const std::filesystem::path file = platformFolder / (b.name + ".bundle");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        manifest.Add(b.name, b.dependencies, Engine::Hash128::Compute(bytes), int64_t(bytes.size()), false);
    }
    std::string error;
    manifest.Save((platformFolder / ("Custom" + platform + "Manifest")).string(), &error);
}

// GET of any path answers the file under `root` at that path, or 404.
inline void ServeFolder(Engine::Testing::LoopbackServer& server, std::filesystem::path root) {
    server.Handle("GET", R"(/(.*))", [root](const Engine::Testing::LoopbackRequest& request) {
        Engine::Testing::LoopbackAnswer answer;
        std::string bytes;
        std::error_code ec;
        if (request.path.find("..") != std::string::npos ||
            !Engine::FileUtil::ReadFile((root / request.path.substr(1)).string(), bytes, ec)) {
            answer.status = 404;
            answer.body = "<html>404 Not Found</html>";
            return answer;
        }
        answer.body = std::move(bytes);
        return answer;
    });
}

}  // namespace Zelk::AssetBundle::Testing
