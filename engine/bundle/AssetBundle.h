#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"

namespace Engine {

class AssetBundle;

// An asynchronous bundle operation. Completion always comes from the frame loop's pump (the
// Update phase), never inside the call that started it. Satisfies the task library's
// awaitable-operation shape (IsDone()). Main thread only.
class AssetBundleOperation {
public:
    virtual ~AssetBundleOperation() = default;
    bool IsDone() const { return done; }
    bool isDone() const { return done; }
    float progress() const { return done ? 1.0f : 0.0f; }
    // Why it yielded nothing; empty on success.
    const std::string& Error() const { return error; }
    // Runs once when done (at once if already done).
    void OnCompleted(std::function<void()> fn);

protected:
    friend class AssetBundle;
    virtual void Run() = 0;
    void Finish();
    bool done = false;
    std::string error;
    std::vector<std::function<void()>> callbacks;
};

class AssetBundleCreateRequest : public AssetBundleOperation {
public:
    // Null until done, and when the load failed or the bundle was unloaded since.
    AssetBundle* assetBundle() const;

private:
    friend class AssetBundle;
    void Run() override;
    std::optional<std::string> path;
    std::string bytes;
    Ref<Object> result;
};

class AssetBundleRequest : public AssetBundleOperation {
public:
    // The asset (for a one-asset load), or the first of all (for a load of every asset).
    Object* asset() const;
    std::vector<Object*> allAssets() const;

private:
    friend class AssetBundle;
    void Run() override;
    Ref<Object> bundle;
    std::optional<std::string> name;  // none: every asset
    std::vector<Ref<Object>> results;
};

// A loaded asset bundle (file format in docs/BUNDLES.md): a named set of scenes, templates, data
// assets, pictures, sounds and texts, built into engine objects one at a time on request. The
// engine owns every loaded bundle: callers keep a Ref, which reads null after Unload. Two bundles
// of the same name are never loaded at once.
//
// References inside a bundle's content ({"template": path}, {"asset": path}) resolve in the bundle
// itself, then in the other loaded bundles, then in the assets folder. Its scenes load by name
// through the scene manager, ahead of the build's own. Objects loaded from a bundle belong to it:
// Unload(true) destroys them, Unload(false) leaves them alive until the engine's next run.
// Pictures become Texture2D: CPU pixels uploaded on first draw, so headless runs need no renderer.
// Main thread only.
class AssetBundle : public Object, public AssetSource {
    ENGINE_TYPE(AssetBundle, Object, "Engine.AssetBundle")

public:
    ~AssetBundle() override;

    // Null when the file is missing or is not a well-formed bundle, or when a bundle of the same
    // name is loaded; the reason goes to `error` when given, else to the engine log.
    static AssetBundle* LoadFromFile(const std::string& path, std::string* error = nullptr);
    static AssetBundle* LoadFromMemory(std::string bytes, std::string* error = nullptr);
    // From a file open for reading (`size` bytes), which the bundle keeps (one descriptor until it is
    // unloaded) and reads its assets from; only the index is held in memory. `origin` names the
    // file in messages.
    static AssetBundle* LoadFromOpenFile(std::unique_ptr<ReadableFile> file, uint64_t size,
                                         const std::string& origin, std::string* error = nullptr);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::string bytes);

    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    static AssetBundle* FindLoaded(std::string_view bundleName);
    static void UnloadAllAssetBundles(bool unloadAllObjects);
    // Bundles gone since the process started (unloaded, or destroyed with the engine's run): a
    // holder of many bundle Refs needs to look at them only when this moved.
    static uint64_t UnloadCount();

    // The bundle's name as stored in its file ("chara/face").
    const std::string& bundleName() const { return name(); }
    uint64_t FileSize() const { return file->FileSize(); }
    const BundleFile& File() const { return *file; }

    // Asset names are a path ("stages/stage01.json"), the path without extension, or the file name
    // without extension ("stage01"), all ignoring case.
    bool Contains(std::string_view assetName) const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool isStreamedSceneAssetBundle() const;

    // Null (logged) when absent, a scene, or damaged; the same object on every call.
    Object* LoadAsset(std::string_view assetName);
    template <typename T>
    T* LoadAsset(std::string_view assetName) {
        return As<T>(LoadAsset(assetName));
    }
    // Every asset but the scenes, in file order; damaged ones are left out (logged).
    std::vector<Object*> LoadAllAssets();
    template <typename T>
    std::vector<T*> LoadAllAssets() {
        std::vector<T*> out;
        for (Object* o : LoadAllAssets())
            if (T* t = As<T>(o)) out.push_back(t);
        return out;
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string assetName);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();

    // Forgets the bundle (this object is destroyed: Refs read null). With `unloadAllLoadedObjects`
    // the objects loaded from it are destroyed too; without, they stay usable.
    void Unload(bool unloadAllLoadedObjects);

    // AssetSource
    Object* FindAsset(std::string_view path) override;
    GameObject* FindTemplate(std::string_view path) override;
    std::optional<nlohmann::json> FindScene(std::string_view sceneName) override;
    std::string Describe() const override;

    // The frame loop's pump: runs every operation requested before it.
    static void Pump();
    static size_t PendingCount();

    template <typename T>
    static T* As(Object* o) {
        if constexpr (std::is_base_of_v<Component, T>) {
            auto* go = dynamic_cast<GameObject*>(o);
            return go ? go->GetComponent<T>() : nullptr;
        } else {
            return dynamic_cast<T*>(o);
        }
    }

    AssetBundle();  // for the type system; bundles come from the Load functions

private:
    struct Loaded {
        std::unique_ptr<Object> owned;  // data assets, clips, pictures, texts
        Ref<GameObject> root;           // templates live in the template scene
        bool building = false;
        bool failed = false;
    };
    static AssetBundle* Open(std::unique_ptr<BundleFile> file, const std::string& why,
                             const std::string& origin, std::string* error);
    Object* Build(size_t index);
    Object* Get(size_t index) const;

    std::unique_ptr<BundleFile> file;
    std::vector<Loaded> loaded;
};

}  // namespace Engine
