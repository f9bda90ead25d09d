#include "lib/assetbundle/ResourceLoaderAssetBundle.h"

#include <algorithm>
#include <memory>

#include "engine/base/Hash128.h"
#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/bundle/BundleCache.h"
#include "engine/bundle/BundleDownload.h"
#include "engine/platform/Application.h"
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "lib/assetbundle/DisposableResource.h"

namespace Zelk::AssetBundle {

using Handle = DisposableResourcePtr<Engine::AssetBundle>;
using Stream = Engine::Rx::Observable<Handle>;

namespace {

ErrorType NetworkFailure() {
    return Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable
               ? ErrorType::NotConnected
               : ErrorType::NotFound;
}

// One cache-or-download of a URL under version 0: a copy in the bundle cache is used as it is
// (checked against its own hash); without one, the file is fetched and stored under the hash of
// what arrived, so every later load of the URL reads that copy. Ends with one handle or one error.
class VersionZeroFetch : public std::enable_shared_from_this<VersionZeroFetch> {
public:
    VersionZeroFetch(std::string url, Engine::Rx::ObserverPtr<Handle> observer)
        : url(std::move(url)), observer(std::move(observer)) {}

    void Start() {
        std::vector<Engine::Hash128> cached = Engine::BundleCache::CachedVersions(url);
        if (cached.empty()) {
            FromNetwork();
            return;
        }
        std::sort(cached.begin(), cached.end());
        FromCache(cached.front());
    }
    // Ends the transfer now; nothing is told.
    void Abort() {
        ended = true;
        download.reset();
        request.reset();
    }

private:
    void FromCache(Engine::Hash128 version) {
        Engine::BundleDownloadOptions options;
        options.version = version;
        download = Engine::BundleDownload::Get(url, options);
        std::weak_ptr<VersionZeroFetch> weak = weak_from_this();
        download->OnDone([weak](Engine::BundleDownload& d) {
            auto self = weak.lock();
            if (!self || self->ended) return;
            Engine::AssetBundle* bundle = d.GetAssetBundle();
            if (!bundle && d.IsContentError()) {
                // The cached copy was damaged and the server holds other bytes now: start afresh.
                Engine::Log::Warningf("ResourceLoaderAssetBundle: '{}': {}; fetched again", self->url,
                                      d.Error());
                self->download.reset();
                self->FromNetwork();
                return;
            }
            const std::string why = d.Error();
            const ErrorType kind = bundle               ? ErrorType::None
                                   : d.IsNetworkError() ? NetworkFailure()
                                                        : ErrorType::Null;
            self->download.reset();  // a bundle it loaded is ours now
            self->Finish(bundle, kind, why);
        });
    }

    void FromNetwork() {
        Engine::Web::WebRequestOptions options;
        // A bundle may be no larger than one a manifest may list.
        options.maxBodyBytes = size_t(CustomAssetBundleManifest::DefaultMaxFileSize);
        // Its size is not known before it arrives: the overall limit of such a transfer.
        options.deadlineSeconds = Engine::Web::TransferLimits::DeadlineFor(-1);
        request = Engine::Web::WebRequest::Get(url, {}, options);
        std::weak_ptr<VersionZeroFetch> weak = weak_from_this();
        request->OnDone([weak](Engine::Web::WebRequest& r) {
            auto self = weak.lock();
            if (!self || self->ended) return;
            if (r.IsNetworkError() || r.IsHttpError()) {
                const ErrorType kind = r.IsHttpError() ? ErrorType::Null : NetworkFailure();
                const std::string why = r.Error();
                self->request.reset();
                self->Finish(nullptr, kind, why);
                return;
            }
            std::string bytes = r.TakeBody();
            self->request.reset();
            self->Store(bytes);
            std::string why;
            Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromMemory(std::move(bytes), &why);
            self->Finish(bundle, bundle ? ErrorType::None : ErrorType::Null, why);
        });
    }

    // Under the hash of its bytes, as every cache entry is; a failure to store costs only the copy.
    void Store(const std::string& bytes) const {
        const Engine::Hash128 version = Engine::Hash128::Compute(bytes);
        std::error_code ec;
        auto writer = Engine::BundleCacheWriter::Begin(url, version, int64_t(bytes.size()), ec);
        if (!writer) {
            Engine::Log::Warningf("ResourceLoaderAssetBundle: '{}' not cached: {}", url, ec.message());
            return;
        }
        if (!writer->Append(bytes) || !writer->Commit())
            Engine::Log::Warningf("ResourceLoaderAssetBundle: '{}' not cached: {}", url, writer->Error());
    }

    void Finish(Engine::AssetBundle* bundle, ErrorType kind, const std::string& why) {
        ended = true;
        if (!bundle) {
            Engine::Log::Warningf("ResourceLoaderAssetBundle: '{}': {}", url, why);
            observer->OnError(std::make_exception_ptr(AssetBundleException(kind)));
            return;
        }
        Engine::Ref<Engine::AssetBundle> ref(bundle);
        observer->OnNext(DisposableResource::Create<Engine::AssetBundle>(
            [ref] {
                if (Engine::AssetBundle* b = ref.get()) b->Unload(true);
            },
            [ref] { return ref.get(); }));
        observer->OnCompleted();
    }

    std::string url;
    Engine::Rx::ObserverPtr<Handle> observer;
    std::unique_ptr<Engine::BundleDownload> download;
    std::unique_ptr<Engine::Web::WebRequest> request;
    bool ended = false;
};

}  // namespace

Stream ResourceLoaderAssetBundle::LoadAsync(const std::string& name) {
    std::string why;
    if (!Engine::IsSafeRelativePath(name, &why)) {
        Engine::Log::Warningf("ResourceLoaderAssetBundle: name '{}' is refused: {}", name, why);
        return Stream::Throw(AssetBundleException(ErrorType::Null));
    }
    const std::string root = UrlRoot();
    const std::string url = root.empty() ? name : (root.back() == '/' ? root + name : root + "/" + name);
    return Stream::Create([url](const Engine::Rx::ObserverPtr<Handle>& observer) {
               auto fetch = std::make_shared<VersionZeroFetch>(url, observer);
               fetch->Start();
               // The subscription keeps the transfer; ending it early aborts it.
               return Engine::Rx::Disposable::Create([fetch] { fetch->Abort(); });
           })
        .Share();
}

// Throws at the call itself, for every name.
Handle ResourceLoaderAssetBundle::Load(const std::string&) {
    throw NotSupportedException("ResourceLoaderAssetBundle: synchronous loads are not supported");
}

}  // namespace Zelk::AssetBundle
