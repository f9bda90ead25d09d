/*
 * Downloads whole asset bundles and wraps each in a handle that unloads it on disposal. The name
 * is checked and the URL built when LoadAsync is called, but the transfer starts only on
 * subscription. The download's completion callback then emits either one handle and completion, or
 * an error.
 */
#include "lib/assetbundle/ResourceLoaderAssetBundle.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/bundle/BundleDownload.h"
#include "engine/platform/Application.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/DisposableResource.h"

namespace Zelk::AssetBundle {

using Handle = DisposableResourcePtr<Engine::AssetBundle>;
using Stream = Engine::Rx::Observable<Handle>;

Stream ResourceLoaderAssetBundle::LoadAsync(const std::string& name) {
    std::string why;
    // A refused name is reported through the stream, so callers handle it like a failed download.
    if (!Engine::IsSafeRelativePath(name, &why)) {
        Engine::Log::Warningf("ResourceLoaderAssetBundle: name '{}' is refused: {}", name, why);
        return Stream::Throw(AssetBundleException(ErrorType::Null));
    }
    // Read through the virtual getter so that an override takes effect. The lambda captures the
    // finished URL and needs no loader afterwards.
    const std::string root = UrlRoot();
    // Roots "a" and "a/" both turn "x" into "a/x"; an empty root leaves "x".
    const std::string url = root.empty() ? name : (root.back() == '/' ? root + name : root + "/" + name);
    return Stream::Create([url](const Engine::Rx::ObserverPtr<Handle>& observer) {
               // Version zero: no cache and no content check, as the plain download it is.
               std::shared_ptr<Engine::BundleDownload> download = Engine::BundleDownload::Get(url);
               download->OnDone([observer, url](Engine::BundleDownload& d) {
                   Engine::AssetBundle* bundle = d.GetAssetBundle();
                   if (!bundle) {
                       Engine::Log::Warningf("ResourceLoaderAssetBundle: '{}': {}", url, d.Error());
                       // Without a network error the kind is Null; with one, reachability decides
                       // between NotConnected and NotFound.
                       const ErrorType kind = !d.IsNetworkError() ? ErrorType::Null
                                              : Engine::Application::internetReachability() ==
                                                      Engine::NetworkReachability::NotReachable
                                                  ? ErrorType::NotConnected
                                                  : ErrorType::NotFound;
                       observer->OnError(std::make_exception_ptr(AssetBundleException(kind)));
                       return;
                   }
                   // The Ref goes null if the bundle is unloaded elsewhere; disposal then does
                   // nothing and the value reads as null.
                   Engine::Ref<Engine::AssetBundle> ref(bundle);
                   observer->OnNext(DisposableResource::Create<Engine::AssetBundle>(
                       [ref] {
                           if (Engine::AssetBundle* b = ref.get()) b->Unload(true);
                       },
                       [ref] { return ref.get(); }));
                   observer->OnCompleted();
               });
               // The subscription keeps the transfer; ending it early aborts the download.
               return Engine::Rx::Disposable::Create([download] { download->Abort(); });
           })
        .Share();
}

// Throws at the call itself, for every name.
Handle ResourceLoaderAssetBundle::Load(const std::string&) {
    throw NotSupportedException("ResourceLoaderAssetBundle: synchronous loads are not supported");
}

}  // namespace Zelk::AssetBundle
