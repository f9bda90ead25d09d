#include "tools/zelk-bundle/Inspect.h"

#include <algorithm>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/base/Hash128.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/core/AssetDatabase.h"
#include "engine/platform/FileUtil.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"

namespace ZelkBundle {

using json = nlohmann::ordered_json;
using Zelk::AssetBundle::CustomAssetBundleManifest;

namespace {

std::string List(const std::vector<std::string>& names) {
    return names.empty() ? "-" : fmt::format("{}", fmt::join(names, ","));
}

bool InspectCustom(const std::string& bytes, bool asJson, std::string& out, std::string& error) {
    auto m = CustomAssetBundleManifest::Parse(bytes, error);
    if (!m) return false;
    json entries = json::array();
    std::string text = fmt::format("custom manifest: {} entries\n", m->Count());
    for (const std::string& name : m->GetAllAssetBundles()) {
        const auto* info = m->GetInfo(name);
        // Names stored with capitals are never found by the lower-casing look-ups; show them anyway.
        const CustomAssetBundleManifest::Info shown = info ? *info : CustomAssetBundleManifest::Info();
        entries.push_back(
            {{"name", name},
             {"dependencies", shown.Dependencies()},
             {"hash", shown.Hash().ToString()},
             {"fileNameHash", CustomAssetBundleManifest::GetAssetBunldeFileNameHash(name).ToString()},
             {"size", shown.FileSize()},
             {"byPlatform", shown.ByPlatform()},
             {"reachable", info != nullptr}});
        text += fmt::format("{}  size {}  hash {}  file-name hash {}  byPlatform {}  dependencies {}{}\n",
                            name, shown.FileSize(), shown.Hash().ToString(),
                            CustomAssetBundleManifest::GetAssetBunldeFileNameHash(name).ToString(),
                            shown.ByPlatform(), List(shown.Dependencies()),
                            info ? "" : "  (not reachable: capitals in the name)");
    }
    out = asJson ? json{{"kind", "customManifest"}, {"entries", entries}}.dump() + "\n" : text;
    return true;
}

// The engine manifest inside a manifest bundle, or null when the bundle is an ordinary one.
std::unique_ptr<Engine::AssetBundleManifest> EngineManifestOf(const Engine::BundleFile& file,
                                                              std::string& error) {
    const auto index = file.Find(Engine::AssetBundleManifest::AssetName);
    if (!index || file.Entries().size() != 1 || file.Entries()[*index].kind != Engine::AssetKind::DataAsset)
        return nullptr;
    std::string bytes;
    if (!file.Read(*index, bytes, error)) return nullptr;
    const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() ||
        doc.value("type", "") != Engine::AssetBundleManifest::StaticType().fullName)
        return nullptr;
    auto asset =
        Engine::AssetDatabase::MakeDataAsset(doc, file.Name() + "/" + Engine::AssetBundleManifest::AssetName);
    auto* manifest = dynamic_cast<Engine::AssetBundleManifest*>(asset.get());
    if (!manifest) return nullptr;
    asset.release();
    return std::unique_ptr<Engine::AssetBundleManifest>(manifest);
}

bool InspectBundle(std::string bytes, bool asJson, std::string& out, std::string& error) {
    const Engine::Hash128 hash = Engine::Hash128::Compute(bytes);
    const uint64_t size = bytes.size();
    auto file = Engine::BundleFile::Open(std::move(bytes), error);
    if (!file) return false;
    std::string damaged;
    if (auto manifest = EngineManifestOf(*file, damaged)) {
        json entries = json::array();
        std::string text = fmt::format("engine manifest bundle '{}': {} bundles\n", file->Name(),
                                       manifest->Bundles().size());
        for (const auto& b : manifest->Bundles()) {
            const std::string fileNameHash =
                CustomAssetBundleManifest::GetAssetBunldeFileNameHash(b.name).ToString();
            entries.push_back({{"name", b.name},
                               {"dependencies", b.dependencies},
                               {"hash", b.hash},
                               {"fileNameHash", fileNameHash}});
            text += fmt::format("{}  hash {}  file-name hash {}  dependencies {}\n", b.name, b.hash,
                                fileNameHash, List(b.dependencies));
        }
        out = asJson
                  ? json{{"kind", "engineManifest"}, {"bundle", file->Name()}, {"entries", entries}}.dump() +
                        "\n"
                  : text;
        return true;
    }
    json assets = json::array();
    std::string text = fmt::format("bundle '{}': {} bytes, hash {}, {} assets\n", file->Name(), size,
                                   hash.ToString(), file->Entries().size());
    size_t pathWidth = 0;
    for (const Engine::BundleEntry& e : file->Entries()) pathWidth = std::max(pathWidth, e.path.size());
    for (size_t i = 0; i < file->Entries().size(); ++i) {
        const Engine::BundleEntry& e = file->Entries()[i];
        std::string content;
        const bool intact = file->Read(i, content, damaged);
        assets.push_back({{"path", e.path},
                          {"kind", Engine::ToString(e.kind)},
                          {"size", e.rawSize},
                          {"storedSize", e.storedSize},
                          {"intact", intact}});
        text += fmt::format("{:<9} {:<{}}  {} bytes (stored {}){}\n", Engine::ToString(e.kind), e.path,
                            pathWidth, e.rawSize, e.storedSize, intact ? "" : "  DAMAGED");
    }
    out = asJson ? json{{"kind", "bundle"},
                        {"name", file->Name()},
                        {"size", size},
                        {"hash", hash.ToString()},
                        {"assets", assets}}
                           .dump() +
                       "\n"
                 : text;
    return true;
}

}  // namespace

bool Inspect(const std::string& path, bool asJson, std::string& out, std::string& error) {
    std::string bytes;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(path, bytes, ec)) {
        error = fmt::format("cannot read '{}': {}", path, ec.message());
        return false;
    }
    bool ok = false;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0x1f && uint8_t(bytes[1]) == 0x8b)
        ok = InspectCustom(bytes, asJson, out, error);
    else if (bytes.rfind(Engine::BundleFile::Magic, 0) == 0)
        ok = InspectBundle(std::move(bytes), asJson, out, error);
    else
        error = "neither a custom manifest (gzip) nor a bundle (ZELKBNDL)";
    if (!ok) error = fmt::format("'{}': {}", path, error);
    return ok;
}

}  // namespace ZelkBundle
