/*
 * Keeps the bundle list in a vector, which sets the order of listings and of the written JSON,
 * with a map from name to vector position beside it for lookups. Add extends both together, and
 * reading through Serialize rebuilds the map, so names can be found after either path. The queries
 * by name go through Find and give an empty or zero result when it returns null.
 */
#include "engine/bundle/AssetBundleManifest.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/Serialize.h"

namespace Engine {

ENGINE_REGISTER_TYPE(AssetBundleManifest)

void AssetBundleManifest::Bundle::Serialize(Archive& ar) {
    ar.Field("name", name);
    ar.Field("hash", hash);
    ar.Field("dependencies", dependencies);
}

void AssetBundleManifest::Serialize(Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("bundles", bundles);
    if (ar.IsReading()) Reindex();
}

void AssetBundleManifest::Reindex() {
    index.clear();
    // emplace keeps the first entry when a name repeats, so a later duplicate is still listed but
    // not found by name.
    for (size_t i = 0; i < bundles.size(); ++i) index.emplace(bundles[i].name, i);
}

const AssetBundleManifest::Bundle* AssetBundleManifest::Find(std::string_view name) const {
    auto it = index.find(std::string(name));
    return it == index.end() ? nullptr : &bundles[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (const Bundle& b : bundles) out.push_back(b.name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view name) const {
    const Bundle* b = Find(name);
    return b ? b->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view name) const {
    std::vector<std::string> out;
    // Seeding the set with the start keeps it out of its own result when a cycle leads back to it.
    std::unordered_set<std::string> seen{std::string(name)};
    struct Frame {
        const Bundle* bundle;
        size_t next;
    };
    const Bundle* start = Find(name);
    if (!start) return out;
    std::vector<Frame> stack{{start, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.bundle->dependencies.size()) {
            // A bundle is collected once its last dependency has been handled, which puts it after
            // them. The bottom frame is the start and is skipped.
            if (stack.size() > 1) out.push_back(top.bundle->name);
            stack.pop_back();
            continue;
        }
        // The position advances before the push below, which may reallocate the stack and leave
        // top dangling.
        const std::string& dep = top.bundle->dependencies[top.next++];
        if (!seen.insert(dep).second) continue;
        // Like the custom manifest's walk, a name with no entry is not collected.
        if (const Bundle* d = Find(dep)) stack.push_back({d, 0});
    }
    return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view name) const {
    const Bundle* b = Find(name);
    if (!b) return {};
    return Hash128::Parse(b->hash).value_or(Hash128{});
}

bool AssetBundleManifest::Add(std::string name, Hash128 hash, std::vector<std::string> dependencies) {
    if (Find(name)) return false;
    bundles.push_back({std::move(name), hash.ToString(), std::move(dependencies)});
    // The name is read back from the stored entry because the parameter has been moved from.
    index.emplace(bundles.back().name, bundles.size() - 1);
    return true;
}

std::string AssetBundleManifest::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Bundle& b : bundles)
        list.push_back({{"name", b.name}, {"hash", b.hash}, {"dependencies", b.dependencies}});
    nlohmann::ordered_json doc = {{"type", StaticType().fullName}, {"fields", {{"bundles", list}}}};
    return doc.dump(2) + "\n";
}

}  // namespace Engine
