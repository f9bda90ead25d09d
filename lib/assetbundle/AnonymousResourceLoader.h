#pragma once
#include <functional>
#include <string>
#include <utility>

#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// A loader over two callbacks: `async` for LoadAsync, `sync` for Load. Throws ArgumentNullException
// ("loadAsync" or "loadSync", the factory's names) when one is missing.
template <typename T>
class AnonymousResourceLoader : public IResourceLoader<T> {
public:
    using AsyncFunction = std::function<Engine::Rx::Observable<DisposableResourcePtr<T>>(const std::string&)>;
    using SyncFunction = std::function<DisposableResourcePtr<T>(const std::string&)>;

    AnonymousResourceLoader(AsyncFunction async, SyncFunction sync)
        : async(std::move(async)), sync(std::move(sync)) {
        if (!this->async) throw ArgumentNullException("loadAsync");
        if (!this->sync) throw ArgumentNullException("loadSync");
    }

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        return async(name);
    }
    DisposableResourcePtr<T> Load(const std::string& name) override { return sync(name); }

private:
    AsyncFunction async;
    SyncFunction sync;
};

}  // namespace Zelk::AssetBundle
