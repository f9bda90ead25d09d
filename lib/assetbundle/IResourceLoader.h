#pragma once
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/Observable.h"
#include "lib/assetbundle/IDisposableResource.h"

namespace Zelk::AssetBundle {

// Loaders that hand out named resources as disposable handles (IDisposableResource<T>): dispose a
// handle when done with it; what that gives back is the loader's business. A handle that is
// "none" is a null pointer. Loaders are shared objects (std::shared_ptr); streams are cold unless a
// loader says otherwise. Main thread only.

template <typename T>
using ResourceHandles = std::vector<DisposableResourcePtr<T>>;

// A loader that cannot do a synchronous load was asked for one.
class NotSupportedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <typename T>
class ISyncResourceLoader {
public:
    using ResourceType = T;
    virtual ~ISyncResourceLoader() = default;
    // The resource now, or none.
    virtual DisposableResourcePtr<T> Load(const std::string& name) = 0;
};

template <typename T>
class IResourceLoader : public virtual ISyncResourceLoader<T> {
public:
    // A stream that yields one handle (or none), then completes; failures are its error.
    virtual Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) = 0;
};

template <typename T>
class IOptimizedResourceLoader : public virtual IResourceLoader<T> {
public:
    using IResourceLoader<T>::LoadAsync;
    // One array of handles in the order of the names.
    virtual Engine::Rx::Observable<ResourceHandles<T>> LoadAsync(const std::vector<std::string>& names) = 0;
};

template <typename T>
class ICachedResourceLoader : public virtual IResourceLoader<T>, public virtual Engine::Rx::IDisposable {
public:
    virtual void UnloadAll() = 0;
};

template <typename T>
using ResourceLoaderPtr = std::shared_ptr<IResourceLoader<T>>;

namespace Detail {

template <typename T>
void DisposeAll(const ResourceHandles<T>& handles) {
    for (const auto& h : handles)
        if (h) h->Dispose();
}

// The multi-name load of any loader: its own when it has one, else every name at once, the
// results put back in the order of the names. One failing name fails the whole stream, and the
// handles that had already arrived are disposed (nobody else will ever see them); so are handles
// that arrive after the subscription ended.
template <typename T>
Engine::Rx::Observable<ResourceHandles<T>> LoadAll(const ResourceLoaderPtr<T>& src,
                                                   const std::vector<std::string>& names) {
    if (auto optimized = std::dynamic_pointer_cast<IOptimizedResourceLoader<T>>(src))
        return optimized->LoadAsync(names);
    using Array = ResourceHandles<T>;
    return Engine::Rx::Observable<Array>::Create(
        [src, names](const Engine::Rx::ObserverPtr<Array>& observer) {
            struct Gather {
                Array handles;
                size_t left = 0;
                bool ended = false;
                std::shared_ptr<Engine::Rx::CompositeDisposable> subscriptions =
                    std::make_shared<Engine::Rx::CompositeDisposable>();
                void Fail() {
                    ended = true;
                    Array arrived = std::move(handles);
                    handles.clear();
                    DisposeAll<T>(arrived);
                }
            };
            auto g = std::make_shared<Gather>();
            g->handles.assign(names.size(), nullptr);
            g->left = names.size();
            if (names.empty()) {
                observer->OnNext(Array{});
                observer->OnCompleted();
                return Engine::Rx::Disposable::Empty;
            }
            for (size_t i = 0; i < names.size() && !g->ended; ++i) {
                Engine::Rx::Observable<DisposableResourcePtr<T>> one;
                try {
                    one = src->LoadAsync(names[i]);
                } catch (...) {
                    g->Fail();
                    observer->OnError(std::current_exception());
                    break;
                }
                g->subscriptions->Add(one.Subscribe(
                    [g, i](const DisposableResourcePtr<T>& h) {
                        if (g->ended) {
                            if (h) h->Dispose();
                            return;
                        }
                        if (g->handles[i] && g->handles[i] != h) g->handles[i]->Dispose();
                        g->handles[i] = h;
                    },
                    [g, observer](std::exception_ptr e) {
                        if (g->ended) return;
                        g->Fail();
                        observer->OnError(e);
                    },
                    [g, observer] {
                        if (g->ended || --g->left > 0) return;
                        g->ended = true;
                        Array out = std::move(g->handles);
                        observer->OnNext(out);
                        observer->OnCompleted();
                    }));
            }
            return Engine::Rx::Disposable::Create([g] {
                if (!g->ended) g->Fail();
                g->subscriptions->Dispose();
            });
        });
}

}  // namespace Detail

}  // namespace Zelk::AssetBundle
