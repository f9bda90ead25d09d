#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Hash128.h"
#include "engine/core/ScriptableObject.h"

namespace Engine {

// The engine's own list of a bundle tree: every bundle with its direct dependencies and its
// 128-bit hash (the XXH3-128 of the bundle file, which is also its cache version). It is the data
// asset "AssetBundleManifest" inside the bundle named after the platform folder:
// {"type": "Engine.AssetBundleManifest", "fields": {"bundles": [{"name", "hash", "dependencies"}]}}.
// Names are compared as written. Main thread only.
class AssetBundleManifest : public ScriptableObject {
    ENGINE_TYPE(AssetBundleManifest, ScriptableObject, "Engine.AssetBundleManifest")

public:
    static constexpr const char* AssetName = "AssetBundleManifest";

    struct Bundle {
        std::string name;
        std::string hash;  // text form of the Hash128
        std::vector<std::string> dependencies;
        void Serialize(Archive& ar);
    };

    std::vector<std::string> GetAllAssetBundles() const;
    std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
    // Every bundle needed, each after its own dependencies, without repeats or the start; a cycle
    // in a damaged manifest ends the walk instead of looping.
    std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;
    // Zero for a name not listed or a hash text that does not parse.
    Hash128 GetAssetBundleHash(std::string_view bundleName) const;

    // For the asset build. False when the name is already listed.
    bool Add(std::string name, Hash128 hash, std::vector<std::string> dependencies);
    const std::vector<Bundle>& Bundles() const { return bundles; }
    // The data asset file text.
    std::string ToJson() const;

    void Serialize(Archive& ar) override;

private:
    const Bundle* Find(std::string_view name) const;
    void Reindex();
    std::vector<Bundle> bundles;
    std::unordered_map<std::string, size_t> index;
};

}  // namespace Engine
