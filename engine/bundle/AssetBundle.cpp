/*
 * Opens asset bundles, keeps them in a module-wide list and builds their assets on demand. Each
 * opened bundle is also registered with AssetDatabase as a source. A synchronous load goes through
 * Open, then LoadAsset finds an entry and Build decodes it once, caching the object by entry
 * index. Asynchronous requests wait in a pending list until Pump runs them from a frame hook, on
 * the same path. Unload removes the bundle from both places and destroys it, so raw AssetBundle
 * pointers end there.
 */
#include "engine/bundle/AssetBundle.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/bundle/BundleDownload.h"
#include "engine/bundle/TextAsset.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Runtime.h"
#include "engine/core/World.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Texture2D.h"

namespace Engine {

namespace {

// Everything the module shares between calls. `bundles` owns the loaded bundles; the raw pointers
// handed out elsewhere borrow from it.
struct State {
    std::vector<std::unique_ptr<AssetBundle>> bundles;
    // Objects of bundles unloaded with Unload(false): alive until the next run.
    std::vector<std::unique_ptr<Object>> orphans;
    // Shared ownership: the caller holds the same operation to watch its result, and may drop it
    // without cancelling the load.
    std::vector<std::shared_ptr<AssetBundleOperation>> pending;
    Runtime::HookId pumpHook = 0;
};
// A function-local static is built on first use, so it is ready even if another file's static
// initializer calls in early.
State& S() {
    static State s;
    return s;
}

// Frame hooks end with each run, so every Initialize adds the pump (cache hits, then bundle
// operations) again; bundles of the last run go.
const bool moduleRegistered = [] {
    Runtime::RegisterResetter([] {
        State& s = S();
        // Requests still waiting are dropped without being run or finished, so their callbacks are
        // not called.
        s.pending.clear();
        AssetBundle::UnloadAllAssetBundles(true);
        s.orphans.clear();
        // 0 means that no hook has been added yet. Removing the old one first prevents two pumps
        // per frame.
        if (s.pumpHook) Runtime::RemoveFrameHook(s.pumpHook);
        s.pumpHook = Runtime::AddFrameHook(
            FramePhase::Update,
            [] {
                BundleDownload::PumpAll();
                AssetBundle::Pump();
            },
            10);
    });
    return true;
}();

// "chara/face.png" gives "face". Assets are named by this, and scenes are looked up by it.
std::string StemOf(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    return p.stem().string();
}

}  // namespace

void AssetBundleOperation::OnCompleted(std::function<void()> fn) {
    if (!fn) return;
    // A callback added after completion runs at once, inside this call; otherwise it waits for
    // Finish.
    if (done)
        fn();
    else
        callbacks.push_back(std::move(fn));
}

void AssetBundleOperation::Finish() {
    // Set before the callbacks run, so that a callback which registers another one has it called
    // immediately. The list is moved out first, so it cannot change while being walked.
    done = true;
    auto cbs = std::move(callbacks);
    callbacks.clear();
    for (auto& cb : cbs) cb();
}

// Null before the operation has run, and after a failed load.
AssetBundle* AssetBundleCreateRequest::assetBundle() const {
    return dynamic_cast<AssetBundle*>(result.get());
}

void AssetBundleCreateRequest::Run() {
    AssetBundle* b = path ? AssetBundle::LoadFromFile(*path, &error)
                          : AssetBundle::LoadFromMemory(std::move(bytes), &error);
    // Passing &error to the loaders keeps them from logging, so the failure is logged here, once.
    if (!b) Log::Error(error);
    result = Ref<Object>(b);
}

// For a request that loads everything this is the first asset built, in entry order.
Object* AssetBundleRequest::asset() const {
    return results.empty() ? nullptr : results.front().get();
}

// References that no longer lead to an object are left out, so the result can be shorter than
// `results`.
std::vector<Object*> AssetBundleRequest::allAssets() const {
    std::vector<Object*> out;
    for (const auto& r : results)
        if (Object* o = r.get()) out.push_back(o);
    return out;
}

void AssetBundleRequest::Run() {
    // Looked up again here because the bundle may have been unloaded between the request and this
    // frame.
    auto* b = dynamic_cast<AssetBundle*>(bundle.get());
    if (!b) {
        error = "the bundle was unloaded";
        return;
    }
    // A request without a name comes from LoadAllAssetsAsync.
    if (name) {
        Object* o = b->LoadAsset(*name);
        if (o)
            results.emplace_back(o);
        else
            error = fmt::format("no asset '{}' in {}", *name, b->Describe());
    } else {
        for (Object* o : b->LoadAllAssets()) results.emplace_back(o);
    }
}

namespace {
// Goes up when a bundle is destroyed and is not reset between runs, so callers should compare two
// readings.
uint64_t unloadCount = 0;
}  // namespace

AssetBundle::AssetBundle() = default;
// Unload has already removed the source by this point; the repeat covers a bundle destroyed
// without Unload.
AssetBundle::~AssetBundle() {
    ++unloadCount;
    AssetDatabase::RemoveSource(this);
}

uint64_t AssetBundle::UnloadCount() {
    return unloadCount;
}

// The common end of the load paths. A null `file` means that reading failed, with `why` holding
// the reason. The error goes either to the caller's string or to the log, not to both.
AssetBundle* AssetBundle::Open(std::unique_ptr<BundleFile> file, const std::string& why,
                               const std::string& origin, std::string* error) {
    auto report = [&](std::string message) -> AssetBundle* {
        if (error)
            *error = std::move(message);
        else
            Log::Error(message);
        return nullptr;
    };
    if (!file) return report(fmt::format("{}: {}", origin, why));
    // Names identify bundles in FindLoaded, so a second one of the same name is refused, even if
    // it comes from another path.
    if (FindLoaded(file->Name()))
        return report(
            fmt::format("{}: the bundle '{}' cannot be loaded because another bundle of that name is loaded",
                        origin, file->Name()));
    auto bundle = std::make_unique<AssetBundle>();
    bundle->setName(file->Name());
    // `loaded` runs parallel to the file's entries: slot i caches the object of entry i. Both must
    // keep the same length and order.
    bundle->loaded.resize(file->Entries().size());
    bundle->file = std::move(file);
    // Stays valid when the list grows, since the vector moves the owning pointers and not the
    // bundles.
    AssetBundle* raw = bundle.get();
    S().bundles.push_back(std::move(bundle));
    AssetDatabase::AddSource(raw);
    return raw;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    FileSystem& fs = FileSystem::Current();
    std::unique_ptr<ReadableFile> file;
    FileInfo info;
    std::error_code ec = fs.OpenForRead(path, file);
    // The size is asked for only after a successful open, and a failure of either step is reported
    // in the same way.
    if (!ec) ec = fs.GetInfo(path, info);
    if (ec) {
        const std::string message = fmt::format("bundle file '{}': {}", path, ec.message());
        if (error)
            *error = message;
        else
            Log::Error(message);
        return nullptr;
    }
    return LoadFromOpenFile(std::move(file), info.size, fmt::format("bundle file '{}'", path), error);
}

AssetBundle* AssetBundle::LoadFromOpenFile(std::unique_ptr<ReadableFile> file, uint64_t size,
                                           const std::string& origin, std::string* error) {
    std::string why;
    auto bundle = BundleFile::Open(std::move(file), size, why);
    return Open(std::move(bundle), why, origin, error);
}

AssetBundle* AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
    std::string why;
    auto file = BundleFile::Open(std::move(bytes), why);
    return Open(std::move(file), why, "bundle in memory", error);
}

// Nothing is opened yet: a missing file shows up as an error on the operation after a later Pump,
// not here.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path) {
    auto op = std::make_shared<AssetBundleCreateRequest>();
    op->path = std::move(path);
    S().pending.push_back(op);
    return op;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::string bytes) {
    auto op = std::make_shared<AssetBundleCreateRequest>();
    op->bytes = std::move(bytes);
    S().pending.push_back(op);
    return op;
}

// Returns a separate list, which callers can walk while bundles are being unloaded.
std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (auto& b : S().bundles) out.push_back(b.get());
    return out;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view bundleName) {
    for (auto& b : S().bundles)
        if (b->name() == bundleName) return b.get();
    return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Walks a copy, because Unload erases from the shared list.
    for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

bool AssetBundle::Contains(std::string_view assetName) const {
    return file->Find(assetName).has_value();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const BundleEntry& e : file->Entries())
        if (e.kind != AssetKind::Scene) out.push_back(e.path);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const BundleEntry& e : file->Entries())
        if (e.kind == AssetKind::Scene) out.push_back(e.path);
    return out;
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
    const auto& entries = file->Entries();
    // all_of is true for an empty range, so a bundle without entries has to be excluded
    // explicitly.
    return !entries.empty() && std::all_of(entries.begin(), entries.end(),
                                           [](const BundleEntry& e) { return e.kind == AssetKind::Scene; });
}

// A slot holds its object in one of two ways: `owned` for assets the bundle owns, `root` for a
// template that lives in the world's template scene. Null means not built, failed, or already
// gone.
Object* AssetBundle::Get(size_t index) const {
    const Loaded& l = loaded[index];
    if (l.owned) return l.owned.get();
    return l.root.get();
}

// Returns the cached object or makes it from the entry's bytes. A slot goes from empty to
// `building`, then to a cached object or to `failed`. Scenes are refused here, as they are read
// through FindScene.
Object* AssetBundle::Build(size_t index) {
    if (Object* o = Get(index)) return o;
    Loaded& slot = loaded[index];
    const BundleEntry& e = file->Entries()[index];
    const std::string where = fmt::format("{}: asset '{}'", Describe(), e.path);
    // A failure is remembered, so a broken asset is logged once and not at every request.
    if (slot.failed) return nullptr;
    // Resolving references can lead back into this function. If asset A needs B and B needs A, the
    // second visit to A finds the flag set and returns null instead of recursing without end.
    if (slot.building) {
        Log::Errorf("{}: refers to itself through its references", where);
        return nullptr;
    }
    std::string bytes, error;
    if (!file->Read(index, bytes, error)) {
        Log::Errorf("{}: {}", Describe(), error);
        slot.failed = true;
        return nullptr;
    }
    // From here on the cases leave by break, not return, so that the flag is cleared after the
    // switch.
    slot.building = true;
    AssetDatabase::SourceScope scope(this);
    const std::string stem = StemOf(e.path);
    switch (e.kind) {
        case AssetKind::Scene:
            Log::Errorf("{}: is a scene; load it by name through the scene manager", where);
            break;
        case AssetKind::Template: {
            const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
            if (doc.is_discarded() || !doc.is_object() || !doc.contains("object")) {
                Log::Errorf("{}: a template needs an \"object\" entry", where);
                slot.failed = true;
                break;
            }
            // The builder takes an array of objects, so the single one is wrapped, and the first
            // root that comes back is the template.
            auto roots = ObjectBuilder::Build(nlohmann::json::array({doc["object"]}), World::TemplateScene(),
                                              nullptr, where);
            if (roots.empty())
                slot.failed = true;
            else
                loaded[index].root = Ref<GameObject>(roots.front());
            break;
        }
        case AssetKind::DataAsset: {
            const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
            std::unique_ptr<Object> asset;
            if (doc.is_discarded())
                Log::Errorf("{}: malformed JSON", where);
            else
                asset = AssetDatabase::MakeDataAsset(doc, where);
            if (asset)
                asset->setName(stem);
            else
                slot.failed = true;
            // Null when making the asset failed; `failed` is what tells that apart from a slot not
            // yet tried.
            loaded[index].owned = std::move(asset);
            break;
        }
        case AssetKind::Image: {
            auto texture = Texture2D::DecodeImage(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                &error);
            if (texture) {
                // Named before it is stored; AudioClip and TextAsset below take the same stem as a
                // constructor or decode argument.
                texture->setName(stem);
            } else {
                Log::Errorf("{}: {}", where, error);
                slot.failed = true;
            }
            loaded[index].owned = std::move(texture);
            break;
        }
        case AssetKind::Audio: {
            auto clip =
                AudioClip::Decode(stem, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error);
            if (!clip) {
                Log::Errorf("{}: {}", where, error);
                slot.failed = true;
            }
            loaded[index].owned = std::move(clip);
            break;
        }
        case AssetKind::Text:
            // The bytes can be moved because nothing after the switch uses them.
            loaded[index].owned = std::make_unique<TextAsset>(stem, std::move(bytes));
            break;
    }
    slot.building = false;
    // Reads the slot back, so a case that failed gives null without a separate return.
    return Get(index);
}

Object* AssetBundle::LoadAsset(std::string_view assetName) {
    const std::optional<size_t> index = file->Find(assetName);
    if (!index) {
        Log::Errorf("{}: no asset named '{}'", Describe(), assetName);
        return nullptr;
    }
    return Build(*index);
}

// Scenes are skipped and assets that fail are left out, so positions in the result do not match
// entry indices.
std::vector<Object*> AssetBundle::LoadAllAssets() {
    std::vector<Object*> out;
    for (size_t i = 0; i < file->Entries().size(); ++i) {
        if (file->Entries()[i].kind == AssetKind::Scene) continue;
        if (Object* o = Build(i)) out.push_back(o);
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string assetName) {
    auto op = std::make_shared<AssetBundleRequest>();
    // Held as a reference and not a raw pointer, so that Run can notice when the bundle is gone.
    op->bundle = Ref<Object>(this);
    op->name = std::move(assetName);
    S().pending.push_back(op);
    return op;
}

// Leaves `name` unset, which Run takes as a request for everything.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
    auto op = std::make_shared<AssetBundleRequest>();
    op->bundle = Ref<Object>(this);
    S().pending.push_back(op);
    return op;
}

// Destroys this bundle before returning, so neither the caller nor code after the call may use the
// pointer again. The flag decides whether objects already built go with it.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Done first, so that lookups triggered while objects are being destroyed do not come back to
    // this bundle.
    AssetDatabase::RemoveSource(this);
    State& s = S();
    for (Loaded& l : loaded) {
        if (unloadAllLoadedObjects) {
            if (GameObject* root = l.root.get()) World::DestroyNow(root);
            l.owned.reset();
        } else if (l.owned) {
            // Ownership passes to the orphan list, so pointers held by the game stay valid until
            // the next reset. Template roots need no such step, since the bundle does not own
            // them.
            s.orphans.push_back(std::move(l.owned));
        }
    }
    auto it =
        std::find_if(s.bundles.begin(), s.bundles.end(), [this](const auto& b) { return b.get() == this; });
    // A bundle that is not in the list is not destroyed here.
    if (it == s.bundles.end()) return;
    // Moved out before the erase, so the list is already consistent when the destructor runs.
    std::unique_ptr<AssetBundle> self = std::move(*it);
    s.bundles.erase(it);
    // `self` goes out of scope here: this object is gone.
}

Object* AssetBundle::FindAsset(std::string_view path) {
    const std::optional<size_t> index = file->Find(path);
    // LoadAsset accepts whatever Find matches; here the full path must match as well, apart from
    // ASCII case, so a lookup across sources does not pick up a looser match.
    if (!index || ToLowerAscii(file->Entries()[*index].path) != ToLowerAscii(path)) return nullptr;
    if (file->Entries()[*index].kind == AssetKind::Scene) return nullptr;
    return Build(*index);
}

GameObject* AssetBundle::FindTemplate(std::string_view path) {
    const std::optional<size_t> index = file->Find(path);
    if (!index || ToLowerAscii(file->Entries()[*index].path) != ToLowerAscii(path)) return nullptr;
    // Checked before Build, so asking for a template does not decode an asset of another kind.
    if (file->Entries()[*index].kind != AssetKind::Template) return nullptr;
    return dynamic_cast<GameObject*>(Build(*index));
}

// Returns the scene's JSON without building objects. It is read and parsed anew at each call, so
// the caller may change the result freely.
std::optional<nlohmann::json> AssetBundle::FindScene(std::string_view sceneName) {
    const auto& entries = file->Entries();
    std::optional<size_t> found;
    // The file stem is tried first and is case-sensitive: "stages/stage01.json" answers to
    // "stage01". The first matching entry wins.
    for (size_t i = 0; i < entries.size() && !found; ++i)
        if (entries[i].kind == AssetKind::Scene && StemOf(entries[i].path) == sceneName) found = i;
    if (!found) {
        // Falls back to the bundle's own lookup, accepted only if the entry it finds is a scene.
        const std::optional<size_t> byName = file->Find(sceneName);
        if (byName && entries[*byName].kind == AssetKind::Scene) found = byName;
    }
    if (!found) return std::nullopt;
    std::string bytes, error;
    if (!file->Read(*found, bytes, error)) {
        Log::Errorf("{}: {}", Describe(), error);
        return std::nullopt;
    }
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Errorf("{}: scene '{}' is not a JSON object", Describe(), entries[*found].path);
        return std::nullopt;
    }
    return doc;
}

std::string AssetBundle::Describe() const {
    return fmt::format("bundle '{}'", name());
}

void AssetBundle::Pump() {
    State& s = S();
    if (s.pending.empty()) return;
    // The list is taken over before running, so operations that callbacks start go into the fresh
    // list and wait for the next Pump. This also keeps the loop's vector from growing under it.
    auto now = std::move(s.pending);
    s.pending.clear();
    for (auto& op : now) {
        // Run must come first, because Finish calls callbacks that expect the result or error to
        // be set.
        op->Run();
        op->Finish();
    }
}

// Counts operations still waiting; those taken over by a Pump in progress are no longer included.
size_t AssetBundle::PendingCount() {
    return S().pending.size();
}

}  // namespace Engine
