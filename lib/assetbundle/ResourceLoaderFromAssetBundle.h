#pragma once
#include <string>

#include "engine/bundle/AssetBundle.h"
#include "lib/assetbundle/DisposableResource.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Assets of one loaded engine asset bundle by name. Each load yields a handle whose value is the
// asset as T (none when the bundle has no such asset, it is of another type, or the bundle was
// unloaded) and whose disposal does nothing: the bundle's owner unloads it.
template <typename T>
class ResourceLoaderFromAssetBundle : public IResourceLoader<T> {
public:
    explicit ResourceLoaderFromAssetBundle(Engine::AssetBundle* assetBundle) : assetBundle(assetBundle) {}

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        Engine::Ref<Engine::AssetBundle> bundle = assetBundle;
        return Engine::Rx::Observable<DisposableResourcePtr<T>>::Create(
            [bundle, name](const Engine::Rx::ObserverPtr<DisposableResourcePtr<T>>& observer) {
                Engine::AssetBundle* b = bundle.get();
                if (!b || !b->Contains(name)) {
                    observer->OnNext(Wrap(nullptr));
                    observer->OnCompleted();
                    return Engine::Rx::Disposable::Empty;
                }
                auto request = b->LoadAssetAsync(name);
                request->OnCompleted([observer, request] {
                    observer->OnNext(Wrap(request->asset()));
                    observer->OnCompleted();
                });
                return Engine::Rx::Disposable::Empty;
            });
    }

    DisposableResourcePtr<T> Load(const std::string& name) override {
        Engine::AssetBundle* b = assetBundle.get();
        return Wrap(b && b->Contains(name) ? b->LoadAsset(name) : nullptr);
    }

private:
    static DisposableResourcePtr<T> Wrap(Engine::Object* asset) {
        return DisposableResource::Create<T>(Engine::Rx::Disposable::Empty,
                                             Engine::AssetBundle::As<T>(asset));
    }

    Engine::Ref<Engine::AssetBundle> assetBundle;
};

}  // namespace Zelk::AssetBundle
