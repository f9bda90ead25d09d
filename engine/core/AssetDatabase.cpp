/*
 * Finds and loads assets by path relative to a root folder and caches what it loads from there
 * until it is unloaded. While a SourceScope is alive, a load asks the registered sources first,
 * then falls back to the cache and the folder. Templates are built as game objects in the world's
 * template scene and the cache only refers to them, while it owns the other assets. Loading one
 * asset can load others through its references, so these functions may be entered again while one
 * is still running.
 */
#include "engine/core/AssetDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Serialize.h"
#include "engine/core/World.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// sources and scopes hold plain pointers that are not owned here, and the last scope is the
// current one.
struct Cache {
    std::string root = "assets";
    std::map<std::string, Ref<GameObject>, std::less<>> templates;
    std::map<std::string, std::unique_ptr<Object>, std::less<>> assets;
    std::map<std::string, AssetDatabase::Loader> loaders;
    std::vector<AssetSource*> sources;
    std::vector<AssetSource*> scopes;
};
Cache& C() {
    static Cache c;
    return c;
}

// Data-asset fields may refer to templates and other assets, never to scene objects.
class AssetContext : public ArchiveContext {
public:
    // The key that is present picks the lookup, template before asset and asset before handle. A
    // failure is logged here, so callers need not report a null again.
    Object* ResolveReference(const Json& ref, const TypeInfo&, const std::string& where) override {
        Object* o = nullptr;
        if (ref.is_object()) {
            if (auto t = ref.find("template"); t != ref.end() && t->is_string())
                o = AssetDatabase::LoadTemplate(t->get<std::string>());
            else if (auto a = ref.find("asset"); a != ref.end() && a->is_string())
                o = AssetDatabase::LoadAsset(a->get<std::string>());
            else if (auto h = ref.find("handle"); h != ref.end() && h->is_array() && h->size() == 2)
                o = ObjectTable::Get({(*h)[0].get<uint32_t>(), (*h)[1].get<uint32_t>()});
        }
        if (!o) Log::Errorf("{}: unresolved reference {}", where, ref.dump());
        return o;
    }
    // Writes the form that the handle branch of ResolveReference reads back. target must not be
    // null.
    Json WriteReference(Object* target) override {
        auto h = target->handle();
        return {{"handle", {h.index, h.generation}}};
    }
};
}  // namespace

// The caches are keyed by relative path and are not cleared here: a path already loaded keeps
// giving the old root's object until it is unloaded.
void AssetDatabase::SetRoot(std::string path) {
    C().root = std::move(path);
}
const std::string& AssetDatabase::Root() {
    return C().root;
}
std::string AssetDatabase::FullPath(std::string_view relative) {
    return (fs::path(C().root) / fs::path(relative)).string();
}
bool AssetDatabase::Exists(std::string_view relative) {
    std::error_code ec;
    return fs::is_regular_file(FullPath(relative), ec);
}

std::optional<json> AssetDatabase::ReadJson(std::string_view path, bool logMissing) {
    std::ifstream in(FullPath(path), std::ios::binary);
    if (!in) {
        if (logMissing) Log::Errorf("asset '{}' not found under '{}'", path, C().root);
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    json doc = ParseJson(ss.str(), &why);
    if (doc.is_discarded()) {
        Log::Errorf("file '{}': {}", path, why);
        return std::nullopt;
    }
    return doc;
}

// Inside a source's content: that source, then the others; null to go on to the folder.
template <typename F>
static auto FindInSources(F&& find) -> decltype(find(static_cast<AssetSource*>(nullptr))) {
    Cache& c = C();
    // Outside a scope the sources are skipped altogether, even when some are registered.
    if (c.scopes.empty()) return nullptr;
    AssetSource* scope = c.scopes.back();
    if (auto* found = find(scope)) return found;
    const std::vector<AssetSource*> others = c.sources;  // a find may load and add a source
    for (AssetSource* s : others)
        if (s != scope)
            if (auto* found = find(s)) return found;
    return nullptr;
}

// The source must outlive its registration, so RemoveSource has to come before its destruction.
void AssetDatabase::AddSource(AssetSource* source) {
    if (source) C().sources.push_back(source);
}

void AssetDatabase::RemoveSource(AssetSource* source) {
    auto& v = C().sources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

// Asks the sources in the order they were added, whatever the scope, and writes doc only on a
// match. The list is copied so that a change made during FindScene does not disturb the loop.
AssetSource* AssetDatabase::FindSceneSource(std::string_view name, json& doc) {
    const std::vector<AssetSource*> sources = C().sources;
    for (AssetSource* s : sources) {
        if (auto found = s->FindScene(name)) {
            doc = std::move(*found);
            return s;
        }
    }
    return nullptr;
}

AssetDatabase::SourceScope::SourceScope(AssetSource* source) {
    C().scopes.push_back(source);
}
// Removes the newest scope, whichever it is, so scopes must end in the reverse order of their
// creation, as local variables do.
AssetDatabase::SourceScope::~SourceScope() {
    C().scopes.pop_back();
}

GameObject* AssetDatabase::LoadTemplate(std::string_view path) {
    if (GameObject* found = FindInSources([&](AssetSource* s) { return s->FindTemplate(path); }))
        return found;
    Cache& c = C();
    if (auto it = c.templates.find(path); it != c.templates.end()) {
        if (GameObject* go = it->second.get()) return go;
        // The object is gone, and its dead entry must go too, because the emplace below would not
        // replace it.
        c.templates.erase(it);
    }
    auto doc = ReadJson(path);
    if (!doc) return nullptr;
    if (!doc->is_object() || !doc->contains("object")) {
        Log::Errorf("file '{}': a template needs an \"object\" entry", path);
        return nullptr;
    }
    auto roots = ObjectBuilder::Build(json::array({(*doc)["object"]}), World::TemplateScene(), nullptr,
                                      std::string(path));
    if (roots.empty()) return nullptr;
    c.templates.emplace(std::string(path), Ref<GameObject>(roots.front()));
    return roots.front();
}

std::unique_ptr<Object> AssetDatabase::MakeDataAsset(const json& doc, const std::string& where) {
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        Log::Errorf("file '{}': a data asset needs a \"type\"", where);
        return nullptr;
    }
    std::string typeName = doc["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->factory || type->IsSubclassOf(Component::StaticType()) ||
        type->IsSubclassOf(GameObject::StaticType())) {
        Log::Errorf("file '{}': unknown data asset type '{}'", where, typeName);
        return nullptr;
    }
    std::unique_ptr<Object> asset = type->factory();
    Json fields = doc.contains("fields") ? Json(doc["fields"]) : Json::object();
    AssetContext ctx;
    std::vector<Archive::Fixup> fixups;
    Archive ar(fields, true, &ctx, "file '" + where + "': " + typeName);
    ar.fixups = &fixups;
    asset->Serialize(ar);
    // References are collected during Serialize and resolved once the fields are read. assign
    // returns false on a wrong type; like an unresolved reference, that is logged and the asset is
    // still returned.
    for (auto& f : fixups) {
        Object* target = ctx.ResolveReference(f.ref, *f.wanted, f.where);
        if (target && !f.assign(target))
            Log::Errorf("{}: reference is a {}, not a {}", f.where, target->GetType().fullName,
                        f.wanted->fullName);
    }
    return asset;
}

Object* AssetDatabase::LoadAsset(std::string_view path) {
    if (Object* found = FindInSources([&](AssetSource* s) { return s->FindAsset(path); })) return found;
    Cache& c = C();
    if (auto it = c.assets.find(path); it != c.assets.end()) return it->second.get();
    // Templates can be asked for as assets too. A cached one whose object is gone is passed over,
    // and the file is read again.
    if (auto it = c.templates.find(path); it != c.templates.end() && it->second) return it->second.get();
    std::string ext = fs::path(path).extension().string();
    if (ext == ".json") {
        auto doc = ReadJson(path);
        if (!doc) return nullptr;
        if (doc->is_object() && doc->contains("object")) return LoadTemplate(path);
        auto asset = MakeDataAsset(*doc, std::string(path));
        if (!asset) return nullptr;
        // "data/Stage1.json" becomes "Stage1", replacing any name set while the fields were read;
        // the loader path below names an asset only if its loader left the name empty.
        asset->setName(fs::path(path).stem().string());
        Object* raw = asset.get();
        c.assets.emplace(std::string(path), std::move(asset));
        return raw;
    }
    auto loader = c.loaders.find(ext);
    if (loader == c.loaders.end()) {
        Log::Errorf("asset '{}': no loader for '{}' files", path, ext);
        return nullptr;
    }
    if (!Exists(path)) {
        Log::Errorf("asset '{}' not found under '{}'", path, c.root);
        return nullptr;
    }
    auto asset = loader->second(FullPath(path));
    // Failures are not cached, so the next call tries the file again.
    if (!asset) return nullptr;
    if (asset->name().empty()) asset->setName(fs::path(path).stem().string());
    Object* raw = asset.get();
    c.assets.emplace(std::string(path), std::move(asset));
    return raw;
}

// Erasing from assets destroys the object at once, and pointers to it dangle afterwards. A
// template's entry is only a reference, so its object has to be destroyed through World before the
// entry goes.
void AssetDatabase::Unload(std::string_view path) {
    Cache& c = C();
    if (auto it = c.assets.find(path); it != c.assets.end()) c.assets.erase(it);
    if (auto it = c.templates.find(path); it != c.templates.end()) {
        if (GameObject* go = it->second.get()) World::DestroyNow(go);
        c.templates.erase(it);
    }
}

// Searches both caches by pointer. Returns false for null and for objects that are not cached
// here, such as those a source supplied.
bool AssetDatabase::Unload(const Object* asset) {
    if (!asset) return false;
    Cache& c = C();
    for (auto it = c.assets.begin(); it != c.assets.end(); ++it) {
        if (it->second.get() != asset) continue;
        c.assets.erase(it);
        return true;
    }
    for (auto it = c.templates.begin(); it != c.templates.end(); ++it) {
        if (it->second.get() != asset) continue;
        if (GameObject* go = it->second.get()) World::DestroyNow(go);
        c.templates.erase(it);
        return true;
    }
    return false;
}

// Root, loaders, sources and scopes are kept, so loading can go on afterwards.
void AssetDatabase::UnloadAll() {
    Cache& c = C();
    c.assets.clear();
    for (auto& [p, ref] : c.templates)
        if (GameObject* go = ref.get()) World::DestroyNow(go);
    c.templates.clear();
}

// A second loader for an extension replaces the first. The key needs the dot and the exact case,
// as in ".png" for "img/a.png". LoadAsset handles ".json" before it looks at the loaders, so one
// registered for it would not run.
void AssetDatabase::RegisterLoader(std::string extension, Loader loader) {
    C().loaders[std::move(extension)] = std::move(loader);
}

}  // namespace Engine
