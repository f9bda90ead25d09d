#pragma once
#include <string>

#include "engine/bundle/AssetBundle.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Whole engine asset bundles by URL: UrlRoot joined with the name, through the bundle cache under
// version 0: the first copy of a URL is stored (under the hash of its bytes, like every cache entry)
// and every later load reads that copy, whatever the server holds since; a damaged copy is dropped
// and fetched again. Each bundle comes in a handle whose disposal unloads it with every object
// loaded from it.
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
