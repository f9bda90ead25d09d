#include "tools/zelk-bundle/Diff.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/platform/FileUtil.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"

namespace ZelkBundle {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Zelk::AssetBundle::CustomAssetBundleManifest;

namespace {

// Leaves `out` untouched on failure and puts the path into the message, since a folder can lead to
// several reads.
bool ReadManifest(const std::string& path, CustomAssetBundleManifest& out, std::string& error) {
    std::string bytes;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(path, bytes, ec)) {
        error = fmt::format("cannot read '{}': {}", path, ec.message());
        return false;
    }
    auto m = CustomAssetBundleManifest::Parse(bytes, error);
    if (!m) {
        error = fmt::format("'{}': {}", path, error);
        return false;
    }
    out = std::move(*m);
    return true;
}

// Platform folder name -> its custom manifest; one file is the platform "".
bool Collect(const std::string& path, std::map<std::string, CustomAssetBundleManifest>& out,
             std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return ReadManifest(path, out[""], error);
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // "Custom{Platform}Manifest{extension}" inside the folder named {Platform}.
        const std::string file = it->path().filename().string();
        const std::string platform = it->path().parent_path().filename().string();
        if (!it->is_regular_file() || platform.empty() ||
            !file.starts_with(fmt::format("Custom{}Manifest", platform)))
            continue;
        if (auto [at, fresh] = found.emplace(platform, it->path().string()); !fresh) {
            error = fmt::format(
                "'{}' holds two manifests for {} ('{}' and '{}'): name the version folder instead", path,
                platform, at->second, it->path().string());
            return false;
        }
    }
    if (ec) {
        error = fmt::format("cannot list '{}': {}", path, ec.message());
        return false;
    }
    if (found.empty()) {
        error = fmt::format("'{}' holds no custom manifest", path);
        return false;
    }
    for (const auto& [platform, file] : found)
        if (!ReadManifest(file, out[platform], error)) return false;
    return true;
}

}  // namespace

int Diff(const std::string& oldPath, const std::string& newPath, bool asJson, std::string& out,
         std::string& error) {
    std::map<std::string, CustomAssetBundleManifest> olds, news;
    if (!Collect(oldPath, olds, error) || !Collect(newPath, news, error)) return 2;
    if (olds.count("") != news.count("")) {
        error = "compare two manifest files or two build folders, not one of each";
        return 2;
    }
    std::map<std::string, bool> platforms;
    for (const auto& [p, m] : olds) platforms[p] = true;
    for (const auto& [p, m] : news) platforms[p] = true;
    bool same = true;
    json reports = json::array();
    std::string text;
    const CustomAssetBundleManifest none;
    for (const auto& [platform, unused] : platforms) {
        const CustomAssetBundleManifest& a = olds.count(platform) ? olds.at(platform) : none;
        const CustomAssetBundleManifest& b = news.count(platform) ? news.at(platform) : none;
        const std::string prefix = platform.empty() ? "" : platform + ": ";
        json added = json::array(), removed = json::array(), changed = json::array();
        int64_t download = 0;
        for (const std::string& name : b.GetAllAssetBundles()) {
            const auto* nb = b.GetInfo(name);
            const auto* na = a.GetInfo(name);
            if (!nb) continue;
            if (!na) {
                added.push_back({{"name", name}, {"size", nb->FileSize()}});
                text += fmt::format("{}+ {} ({} bytes)\n", prefix, name, nb->FileSize());
                download += nb->FileSize();
                continue;
            }
            const bool content = na->Hash() != nb->Hash() || na->FileSize() != nb->FileSize();
            const bool deps = na->Dependencies() != nb->Dependencies();
            if (!content && !deps && na->ByPlatform() == nb->ByPlatform()) continue;
            changed.push_back({{"name", name},
                               {"oldSize", na->FileSize()},
                               {"newSize", nb->FileSize()},
                               {"oldHash", na->Hash().ToString()},
                               {"newHash", nb->Hash().ToString()},
                               {"contentChanged", content},
                               {"dependenciesChanged", deps}});
            text += fmt::format("{}~ {} ({} -> {} bytes{}{})\n", prefix, name, na->FileSize(), nb->FileSize(),
                                content ? "" : ", same content", deps ? ", dependencies changed" : "");
            if (content) download += nb->FileSize();
        }
        for (const std::string& name : a.GetAllAssetBundles()) {
            const auto* na = a.GetInfo(name);
            if (!na || b.GetInfo(name)) continue;
            removed.push_back({{"name", name}, {"size", na->FileSize()}});
            text += fmt::format("{}- {} ({} bytes)\n", prefix, name, na->FileSize());
        }
        const bool differs = !added.empty() || !removed.empty() || !changed.empty();
        same = same && !differs;
        text += fmt::format("{}download {} bytes\n", prefix, download);
        reports.push_back({{"platform", platform},
                           {"added", added},
                           {"removed", removed},
                           {"changed", changed},
                           {"downloadBytes", download}});
    }
    out = asJson ? json{{"same", same}, {"platforms", reports}}.dump() + "\n" : text;
    return same ? 0 : 1;
}

}  // namespace ZelkBundle
