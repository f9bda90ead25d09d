#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/rx/RefCountDisposable.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/DisposableResource.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Assets of one bundle by name through the asset-bundle facade (AssetLoader). Each handle holds
// the bundle: disposing it (or dropping it) gives that hold back, and with `unloadFlag` the
// bundle's loaded objects go with the bundle when its last hold goes. Synchronous loads are not
// supported (an error line, none).
template <typename T>
class ResourceLoaderFromAssetLoader : public IOptimizedResourceLoader<T> {
public:
    using IOptimizedResourceLoader<T>::LoadAsync;

    explicit ResourceLoaderFromAssetLoader(std::string assetBundleName, bool unlodFlag = true)
        : assetBundleName(std::move(assetBundleName)), unloadFlag(unlodFlag) {}

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        const std::string bundle = assetBundleName;
        const bool flag = unloadFlag;
        return AssetLoader::LoadAsObservable<T>(bundle, name, false).Select([bundle, flag](T* asset) {
            return CreateDisposableAsset(asset, bundle, flag);
        });
    }

    // One load of the bundle for all the names: its one hold is shared by the handles and given back
    // when the last of them goes (at once when none of the names was there).
    Engine::Rx::Observable<ResourceHandles<T>> LoadAsync(const std::vector<std::string>& names) override {
        const std::string bundle = assetBundleName;
        const bool flag = unloadFlag;
        return AssetLoader::LoadAsObservable<T>(bundle, names, false)
            .Select([bundle, flag](const std::vector<T*>& assets) {
                auto hold = std::make_shared<Engine::Rx::RefCountDisposable>(
                    std::make_shared<Detail::ActionDisposable>(
                        [bundle, flag] { AssetLoader::UnloadAsset(bundle, false, flag); }));
                ResourceHandles<T> handles;
                handles.reserve(assets.size());
                for (T* asset : assets)
                    handles.push_back(asset ? DisposableResourcePtr<T>(
                                                  DisposableResource::Create<T>(hold->GetDisposable(), asset))
                                            : nullptr);
                hold->Dispose();
                return handles;
            });
    }

    DisposableResourcePtr<T> Load(const std::string&) override {
        Engine::Log::Error("not support assetbundle sync load");
        return nullptr;
    }

    // None for none; else a handle of `asset` whose disposal drops one hold of the bundle `name`
    // (its loaded objects destroyed with it when `unloadFlag` and it was the last).
    static DisposableResourcePtr<T> CreateDisposableAsset(T* asset, const std::string& name,
                                                          bool unloadFlag) {
        if (!asset) return nullptr;
        Engine::Ref<T> ref(asset);
        return DisposableResource::Create<T>(
            [name, unloadFlag] { AssetLoader::UnloadAsset(name, false, unloadFlag); },
            [ref] { return ref.get(); });
    }

private:
    std::string assetBundleName;
    bool unloadFlag;
};

// Bundles that hold one asset each, named like the bundle's last path segment: the name is the
// bundle (under `rootDir` when given). The handle gives back that bundle's hold.
template <typename T>
class ResourceLoaderFromSingleAsset : public IResourceLoader<T> {
public:
    explicit ResourceLoaderFromSingleAsset(std::optional<std::string> rootDir = std::nullopt,
                                           bool unlodFlag = true)
        : rootDir(std::move(rootDir)), unloadFlag(unlodFlag) {}

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        const std::string bundle = BundleName(name);
        const bool flag = unloadFlag;
        return AssetLoader::LoadAsObservable<T>(bundle, false).Select([bundle, flag](T* asset) {
            return ResourceLoaderFromAssetLoader<T>::CreateDisposableAsset(asset, bundle, flag);
        });
    }

    DisposableResourcePtr<T> Load(const std::string&) override {
        Engine::Log::Error("ResourceLoaderFromSingleAsset: not support assetbundle sync load");
        return nullptr;
    }

    // `name`, or rootDir without its trailing "/" + "/" + name without its leading "/".
    std::string BundleName(const std::string& name) const {
        if (!rootDir) return name;
        std::string root = *rootDir;
        while (!root.empty() && root.back() == '/') root.pop_back();
        size_t start = 0;
        while (start < name.size() && name[start] == '/') ++start;
        return root + "/" + name.substr(start);
    }

private:
    std::optional<std::string> rootDir;
    bool unloadFlag;
};

}  // namespace Zelk::AssetBundle
