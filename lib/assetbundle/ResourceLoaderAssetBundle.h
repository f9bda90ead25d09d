#pragma once
#include <string>

#include "engine/bundle/AssetBundle.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Whole engine asset bundles by URL: UrlRoot joined with the name, fetched without a cache or
// version, each in a handle whose disposal unloads the bundle with every object loaded from it.
// Names are relative paths ("..", a leading "/", "\", "?" and "#" are refused as the stream's
// error, so no name can point the request elsewhere). The stream is shared between its
// subscribers. Synchronous loads throw NotSupportedException.
class ResourceLoaderAssetBundle : public IResourceLoader<Engine::AssetBundle> {
public:
    explicit ResourceLoaderAssetBundle(std::string urlRoot = {}) : urlRoot(std::move(urlRoot)) {}

    virtual std::string UrlRoot() const { return urlRoot; }

    Engine::Rx::Observable<DisposableResourcePtr<Engine::AssetBundle>> LoadAsync(
        const std::string& name) override;
    DisposableResourcePtr<Engine::AssetBundle> Load(const std::string& name) override;

protected:
    std::string urlRoot;
};

}  // namespace Zelk::AssetBundle
