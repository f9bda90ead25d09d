#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/assetbundle/AnonymousResourceLoader.h"
#include "lib/assetbundle/CachedResourceLoader.h"
#include "lib/assetbundle/IResourceLoader.h"
#include "lib/assetbundle/IfThenElseLoader.h"
#include "lib/assetbundle/RefCountLoader.h"
#include "lib/assetbundle/ResourceLoaderAssetBundle.h"
#include "lib/assetbundle/ResourceLoaderFromAssetBundle.h"
#include "lib/assetbundle/ResourceLoaderFromAssetLoader.h"
#include "lib/assetbundle/ResourcesDirLoader.h"

namespace Zelk::AssetBundle {

// Makes and combines resource loaders. A typical composition: assets of one bundle by name, each
// shared between its users and released when the last handle goes:
//     auto icons =
//     ResourceLoader::ToRefCountLoader(ResourceLoader::CreateFromAssetLoader<Engine::Texture2D>("ui/icons"));
class ResourceLoader {
public:
    template <typename T>
    static std::shared_ptr<AnonymousResourceLoader<T>> Create(
        typename AnonymousResourceLoader<T>::AsyncFunction loadAsync,
        typename AnonymousResourceLoader<T>::SyncFunction loadSync) {
        return std::make_shared<AnonymousResourceLoader<T>>(std::move(loadAsync), std::move(loadSync));
    }
    // LoadAsync yields loadSync(name), computed when LoadAsync is called. Every factory here throws
    // ArgumentNullException naming the parameter that is missing (a loader, a callback, a predicate).
    template <typename T>
    static std::shared_ptr<AnonymousResourceLoader<T>> Create(
        typename AnonymousResourceLoader<T>::SyncFunction loadSync) {
        if (!loadSync) throw ArgumentNullException("loadSync");
        auto sync = loadSync;
        return Create<T>(
            [sync](const std::string& name) {
                return Engine::Rx::Observable<DisposableResourcePtr<T>>::Return(sync(name));
            },
            std::move(loadSync));
    }

    template <typename T>
    static std::shared_ptr<IfThenElseLoader<T>> If(typename IfThenElseLoader<T>::Predicate pred,
                                                   ResourceLoaderPtr<T> then, ResourceLoaderPtr<T> else_) {
        return std::make_shared<IfThenElseLoader<T>>(std::move(pred), std::move(then), std::move(else_));
    }

    template <typename T>
    static std::shared_ptr<CachedResourceLoader<T>> ToCacheLoader(ResourceLoaderPtr<T> loader) {
        return std::make_shared<CachedResourceLoader<T>>(std::move(loader));
    }
    // Throws ArgumentNullException("source") without a loader.
    template <typename T>
    static std::shared_ptr<RefCountLoader<T>> ToRefCountLoader(ResourceLoaderPtr<T> loader) {
        return std::make_shared<RefCountLoader<T>>(std::move(loader));
    }
    // The same with the resource type taken from the loader.
    template <typename L, typename T = typename L::ResourceType>
    static std::shared_ptr<CachedResourceLoader<T>> ToCacheLoader(std::shared_ptr<L> loader) {
        return ToCacheLoader<T>(ResourceLoaderPtr<T>(std::move(loader)));
    }
    template <typename L, typename T = typename L::ResourceType>
    static std::shared_ptr<RefCountLoader<T>> ToRefCountLoader(std::shared_ptr<L> loader) {
        return ToRefCountLoader<T>(ResourceLoaderPtr<T>(std::move(loader)));
    }

    // The multi-name load of any loader: its own when it has one, else all names at once, the
    // handles in the order of the names; one failing name fails the stream (the handles that had
    // arrived are disposed).
    template <typename T>
    static Engine::Rx::Observable<ResourceHandles<T>> LoadAsync(ResourceLoaderPtr<T> src,
                                                                const std::vector<std::string>& names) {
        if (!src) throw ArgumentNullException("src");
        return Detail::LoadAll<T>(src, names);
    }

    template <typename T>
    static std::shared_ptr<ResourceLoaderFromAssetLoader<T>> CreateFromAssetLoader(
        std::string assetBundleName, bool unlodFlag = true) {
        return std::make_shared<ResourceLoaderFromAssetLoader<T>>(std::move(assetBundleName), unlodFlag);
    }
    template <typename T>
    static std::shared_ptr<ResourceLoaderFromAssetLoader<T>> CreateFromAssetLoader(
        const char* assetBundleName, bool unlodFlag = true) {
        return CreateFromAssetLoader<T>(std::string(assetBundleName ? assetBundleName : ""), unlodFlag);
    }
    // Bundles of one asset each, without a root folder.
    template <typename T>
    static std::shared_ptr<ResourceLoaderFromSingleAsset<T>> CreateFromAssetLoader(bool unloadFlag = true) {
        return std::make_shared<ResourceLoaderFromSingleAsset<T>>(std::nullopt, unloadFlag);
    }
};

}  // namespace Zelk::AssetBundle
