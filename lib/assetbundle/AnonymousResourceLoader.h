#pragma once
#include <functional>
#include <string>
#include <utility>

#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// A loader over two callbacks: `async` for LoadAsync, `sync` for Load. A missing callback gives
// none (Load) or a stream of none (LoadAsync).
template <typename T>
class AnonymousResourceLoader : public IResourceLoader<T> {
public:
    using AsyncFunction = std::function<Engine::Rx::Observable<DisposableResourcePtr<T>>(const std::string&)>;
    using SyncFunction = std::function<DisposableResourcePtr<T>(const std::string&)>;

    AnonymousResourceLoader(AsyncFunction async, SyncFunction sync)
        : async(std::move(async)), sync(std::move(sync)) {}

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        if (!async) return Engine::Rx::Observable<DisposableResourcePtr<T>>::Return(nullptr);
        return async(name);
    }
    DisposableResourcePtr<T> Load(const std::string& name) override { return sync ? sync(name) : nullptr; }

private:
    AsyncFunction async;
    SyncFunction sync;
};

}  // namespace Zelk::AssetBundle
