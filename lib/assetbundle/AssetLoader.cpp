/*
 * Forwards asset-bundle operations to one back end, chosen from the configuration when first
 * needed and held in static state. Most calls fetch it through Loader(); when that gives null they
 * report a Null error, return a neutral value or do nothing. The observable forms start their work
 * on subscription and turn the back end's callbacks into stream events. RetryHandling puts a
 * failure to a handler and falls back to the critical error. Release drops the back end so that a
 * later call makes another, while variants and handlers last until the engine's next reset.
 */
#include "lib/assetbundle/AssetLoader.h"

#include <algorithm>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetLoaderFromResources.h"
#include "lib/assetbundle/AssetLoaderFromStreamingAssets.h"
#include "lib/assetbundle/AssetLoaderFromWebRequest.h"

namespace Zelk::AssetBundle {

namespace {

using Engine::Rx::Observable;
using Engine::Rx::Unit;

struct State {
    Engine::Ref<AssetLoaderBase> loader;
    std::optional<std::vector<std::string>> variants;
    bool saidNoLoader = false;
};
// A function-local static is built on first call, so its use does not depend on the order in which
// source files are initialised.
State& S() {
    static State s;
    return s;
}

using RetryEvent = Engine::Event<const AssetBundleException&, std::function<void()>, std::function<void()>,
                                 std::function<void()>>;
RetryEvent& Handlers() {
    static RetryEvent event;
    return event;
}

// A new engine run is a new application: no back end, no handlers, no variants.
const bool resetterRegistered = [] {
    // Registration is a side effect of initialising the constant; the inner lambda runs later, at
    // a reset. The event is cleared in place, so references handed out by RetryHandlingEvent()
    // stay valid.
    Engine::Runtime::RegisterResetter([] {
        S() = State{};
        Handlers().Clear();
    });
    return true;
}();

// The result is dropped: a callback that throws has no further fallback here. `who` is captured as
// a pointer, so pass a literal.
template <typename F>
void Guarded(F&& f, const char* who) {
    Engine::RunGuarded(std::forward<F>(f), [who] { return std::string(who); });
}

}  // namespace

// Returns the live back end or tries to make one. A failed attempt is not remembered, so a
// configuration that turns up later is used by the next call. The raw pointer is for immediate
// use; code that waits across frames wraps it in a Ref.
AssetLoaderBase* AssetLoader::Loader() {
    State& s = S();
    // A loader whose destruction has been requested still has a valid pointer but counts as gone,
    // so new work does not land on a dying object.
    if (AssetLoaderBase* live = s.loader.get(); live && !live->IsDestroyRequested()) return live;
    s.loader.reset();
    AssetLoaderBase* made = nullptr;
    if (AssetBundleConfig::Instance()) {
        // A value outside the enum matches no case and leaves `made` null, which leads to the
        // error below.
        switch (AssetBundleConfig::LoadType()) {
            case LoadType::ResourcesLoad:
                made = AssetLoaderFromResources::CreateInstance();
                break;
            case LoadType::StreamingAssets:
                made = AssetLoaderFromStreamingAssets::CreateInstance();
                break;
            case LoadType::Network:
                made = AssetLoaderFromWebRequest::CreateInstance();
                break;
        }
    }
    if (!made) {
        // A missing configuration is said by the configuration itself; an unknown load type here.
        if (!s.saidNoLoader && AssetBundleConfig::Instance())
            Engine::Log::Errorf(
                "asset bundles: the load type {} of '{}' is not one of Network, StreamingAssets, "
                "ResourcesLoad; every asset-bundle operation fails with Null",
                int(AssetBundleConfig::LoadType()), AssetBundleConfig::ConfigName);
        s.saidNoLoader = true;
        return nullptr;
    }
    s.loader = Engine::Ref<AssetLoaderBase>(made);
    return made;
}

std::exception_ptr AssetLoader::NoLoader() {
    return std::make_exception_ptr(AssetBundleException(ErrorType::Null));
}

// "ui/menu/main" gives "main", a name without a slash comes back whole, and "ui/" gives an empty
// string.
std::string AssetLoader::LastSegment(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Even this query goes through Loader() and so makes the back end when there is none.
bool AssetLoader::IsLoading() {
    AssetLoaderBase* l = Loader();
    return l && l->IsLoading();
}

std::optional<AssetBundleException> AssetLoader::Exception() {
    AssetLoaderBase* l = Loader();
    return l ? l->Exception() : std::nullopt;
}

const AssetLoaderBase::RecordList* AssetLoader::CachedAssetList() {
    // Reads the stored reference directly, because looking at the list must not create a back end.
    AssetLoaderBase* l = S().loader.get();
    return l ? &l->CachedAssetList() : nullptr;
}

Observable<Unit> AssetLoader::LoadCompletedAsObservable() {
    return Observable<Unit>::Create(
        [](const Engine::Rx::ObserverPtr<Unit>& observer) -> Engine::Rx::DisposablePtr {
            AssetLoaderBase* l = Loader();
            if (!l) {
                observer->OnError(NoLoader());
                return Engine::Rx::Disposable::Empty;
            }
            // The predicate runs in later frames, when a raw pointer could dangle. The Ref tests
            // false once the loader is gone, so the condition simply stops matching.
            Engine::Ref<AssetLoaderBase> loader(l);
            // The state is polled on frame updates, so an idle loader is also reported by an
            // update. First() ends the polling after one match.
            auto watch = Engine::Rx::EveryUpdate()
                             .Where([loader](int64_t) { return loader && !loader->IsLoading(); })
                             .First()
                             .Subscribe([observer](int64_t) { Detail::EmitLast(observer, Unit{}); },
                                        [observer](std::exception_ptr e) { observer->OnError(e); });
            // Ties the polling to the loader's lifetime; the subscriber can still end it earlier
            // through the returned handle.
            return Engine::Rx::AddTo(watch, l);
        });
}

void AssetLoader::Initialize(std::function<void()> completedEvent, ErrorDelegate errorEvent) {
    if (AssetLoaderBase* l = Loader()) {
        l->Initialize(std::move(completedEvent), std::move(errorEvent));
    } else if (errorEvent) {
        // Runs before Initialize returns, and completedEvent is not called in this case.
        Guarded([&] { errorEvent(AssetBundleException(ErrorType::Null)); }, "an Initialize callback");
    }
}

Observable<Unit> AssetLoader::LoadSceneAsObservable(const std::string& bundle,
                                                    Engine::LoadSceneMode sceneMode) {
    // Captures by copy because the lambda runs at subscription, when the reference parameters may
    // be gone.
    return Observable<Unit>::Create([=](const Engine::Rx::ObserverPtr<Unit>& observer) {
        AssetLoaderBase* l = Loader();
        if (!l) {
            observer->OnError(NoLoader());
            return Engine::Rx::Disposable::Empty;
        }
        // The scene name comes from the path: bundle "levels/cave" loads scene "cave".
        l->LoadScene(
            bundle, LastSegment(bundle), sceneMode,
            [observer](Engine::Scene*) { Detail::EmitLast(observer, Unit{}); },
            Detail::StreamError(observer));
        return Engine::Rx::Disposable::Empty;
    });
}

// Joins two sources: a poll on each frame emits progress, and the download's callbacks end the
// stream. They share one Watch, whose `ended` flag keeps either from speaking after the end.
Observable<float> AssetLoader::DownloadAsObservable(const std::string& bundle, RetryHandlingDelegate retry) {
    return Observable<float>::Create(
        [=](const Engine::Rx::ObserverPtr<float>& observer) -> Engine::Rx::DisposablePtr {
            AssetLoaderBase* l = Loader();
            if (!l) {
                observer->OnError(NoLoader());
                return Engine::Rx::Disposable::Empty;
            }
            // The `true` takes in dependencies, so a bundle that is present but lacks one of them
            // still goes through Download.
            if (l->IsAlreadyDownloaded(bundle, true)) {
                Detail::EmitLast(observer, 1.0f);
                return Engine::Rx::Disposable::Empty;
            }
            // Shared by the callbacks, the frame lambda and the returned disposable, which can all
            // outlive this call. `last` is empty until a progress value has been sent.
            struct Watch {
                bool ended = false;
                std::optional<float> last;
                Engine::Rx::DisposablePtr frames;
                // The flag is set before disposing, so code reached from Dispose already sees the
                // end. Moving `frames` out makes a second call harmless and breaks the cycle in
                // which the watch owns a subscription whose lambda owns the watch.
                void End() {
                    ended = true;
                    if (auto f = std::move(frames)) f->Dispose();
                }
            };
            auto w = std::make_shared<Watch>();
            // The stream ends with the download's own callbacks, not with a pause for a decision.
            auto record = l->Download(
                bundle,
                [observer, w] {
                    if (w->ended) return;
                    // A final 1 is sent only if the poll has not just sent it: after 0.4 and 0.9
                    // the stream gets 1 and completes, after 0.4 and 1.0 it only completes.
                    const bool sayOne = !w->last || *w->last != 1.0f;
                    w->End();
                    if (sayOne)
                        Detail::EmitLast(observer, 1.0f);
                    else
                        observer->OnCompleted();
                },
                [observer, w](const AssetBundleException& e) {
                    if (w->ended) return;
                    w->End();
                    observer->OnError(std::make_exception_ptr(e));
                },
                retry);
            // Download may call back before it returns. `ended` is then already set, and starting
            // a poll would leave it running after the stream's end.
            if (record && !record->IsLoadCompleted() && !w->ended) {
                // Held weakly so that the watch does not prolong the record's life; if the record
                // goes, the poll stays silent.
                std::weak_ptr<CachedAssetBundleData> weak = record;
                Engine::Ref<AssetLoaderBase> loader(l);
                w->frames = Engine::Rx::EveryUpdate().Subscribe([observer, w, weak, loader](int64_t) {
                    auto r = weak.lock();
                    if (w->ended || !r || !loader) return;
                    // Paused on a failure, or not started: nothing to say this frame.
                    if (loader->Exception() || !r->IsStartLoading || r->IsLoadCompleted()) return;
                    const float p = r->TotalProgress();
                    // Repeats are skipped: readings of 0.2, 0.2 and 0.5 send 0.2 and 0.5.
                    if (w->last && *w->last == p) return;
                    w->last = p;
                    try {
                        observer->OnNext(p);
                    } catch (...) {
                        // A subscriber that throws ends the watch but not the download, whose
                        // later callbacks find `ended` set and return.
                        w->End();
                        observer->OnError(std::current_exception());
                    }
                });
                Engine::Rx::AddTo(w->frames, l);
            }
            // Unsubscribing ends the watch, not the download.
            return Engine::Rx::Disposable::Create([w] {
                if (auto f = std::move(w->frames)) f->Dispose();
            });
        });
}

void AssetLoader::LoadScene(const std::string& bundle, Engine::LoadSceneMode sceneMode,
                            SceneCompletedDelegate completedEvent, ErrorDelegate errorEvent) {
    if (AssetLoaderBase* l = Loader()) {
        l->LoadScene(bundle, LastSegment(bundle), sceneMode, std::move(completedEvent),
                     std::move(errorEvent));
    } else if (errorEvent) {
        Guarded([&] { errorEvent(AssetBundleException(ErrorType::Null)); }, "a LoadScene callback");
    }
}

void AssetLoader::UnloadScene(const std::string& bundle, bool isUnloadScene,
                              std::function<void()> completedEvent) {
    // Without a back end there is no scene to unload, and completedEvent is not called.
    if (AssetLoaderBase* l = Loader())
        l->UnloadScene(bundle, LastSegment(bundle), isUnloadScene, std::move(completedEvent));
}

void AssetLoader::UnloadAsset(const std::string& bundle, bool isForceRelease, bool unloadFlag) {
    if (AssetLoaderBase* l = Loader()) l->Unload(bundle, isForceRelease, unloadFlag);
}

float AssetLoader::DownloadProgress() {
    AssetLoaderBase* l = Loader();
    return l ? l->DownloadProgress() : 0.0f;
}

float AssetLoader::DownloadProgress(const std::string& bundle) {
    AssetLoaderBase* l = Loader();
    return l ? l->DownloadProgress(bundle) : 0.0f;
}

bool AssetLoader::IsAlreadyDownloaded(const std::string& bundle, bool isDependencies) {
    AssetLoaderBase* l = Loader();
    return l && l->IsAlreadyDownloaded(bundle, isDependencies);
}

int64_t AssetLoader::GetDownloadSize(const std::vector<std::string>& names) {
    AssetLoaderBase* l = Loader();
    // -1 keeps "size unknown" apart from 0, nothing left to download.
    return l ? l->GetDownloadSize(names) : -1;
}

int AssetLoader::ClearCache(bool onlyUnlisted) {
    AssetLoaderBase* l = Loader();
    return l ? l->ClearCache(onlyUnlisted) : 0;
}

RetryEvent& AssetLoader::RetryHandlingEvent() {
    return Handlers();
}

void AssetLoader::RetryHandling(const AssetBundleException& exception, std::function<void()> retryEvent,
                                std::function<void()> errorEvent, std::function<void()> ignoreEvent,
                                const RetryHandlingDelegate& custom) {
    const bool haveHandler = custom || !Handlers().Empty();
    if (retryEvent && haveHandler) {
        // The choices count once each (the loader sees to that); here only whether one was made.
        auto chose = std::make_shared<bool>(false);
        // Wraps each choice so that calling it records the decision. The flag is shared because a
        // handler may keep a choice and call it after this function has returned. An empty action
        // still gives a callable that only marks the choice.
        auto wrap = [chose](std::function<void()> f) -> std::function<void()> {
            return [chose, f = std::move(f)] {
                *chose = true;
                // The flag is set before the action runs, so a choice whose action throws still
                // counts as made.
                if (f) f();
            };
        };
        // The events are copied, not moved, because errorEvent is still needed for the fallback at
        // the end.
        auto retry = wrap(retryEvent), error = wrap(errorEvent), ignore = wrap(ignoreEvent);
        const bool ok = Engine::RunGuarded(
            [&] {
                if (custom)
                    custom(exception, retry, error, ignore);
                else
                    Handlers().Invoke(exception, retry, error, ignore);
            },
            [] { return std::string("an asset-bundle retry handler"); });
        // A handler that returns without choosing may decide later, so nothing more happens here.
        // One that throws after choosing keeps its choice; only a throw before any choice goes on
        // to the critical error.
        if (ok || *chose) return;
        Engine::Log::Errorf(
            "asset bundles: the retry handler threw before it chose; taking the critical error");
    }
    if (errorEvent) errorEvent();
}

const std::optional<std::vector<std::string>>& AssetLoader::Variants() {
    return S().variants;
}

void AssetLoader::SetVariants(std::optional<std::vector<std::string>> variants) {
    // The whole list is checked before it is stored: {"hd", "a/b"} throws at the second entry and
    // the earlier list stays. nullopt skips the check and clears the variants.
    if (variants) {
        for (const std::string& v : *variants)
            // A variant becomes part of a resource path: one segment's suffix, never a new segment.
            if (v.empty() || v.find('/') != std::string::npos)
                throw ArgumentException("a variant must be a non-empty suffix without '/': '" + v + "'",
                                        "Variants");
    }
    S().variants = std::move(variants);
}

void AssetLoader::Release() {
    State& s = S();
    // Reads the slot instead of calling Loader(), so releasing never creates a back end. The slot
    // is emptied before the teardown, so a callback that uses the facade meanwhile does not get
    // the loader being released.
    AssetLoaderBase* l = s.loader.get();
    s.loader.reset();
    if (l) l->Release();
}

void AssetLoader::Release(AssetLoaderBase* loader, const AssetBundleException& cause) {
    if (!loader) return;
    State& s = S();
    // The slot is emptied only if it holds this loader; releasing one made by hand leaves the
    // facade's own in place.
    if (s.loader.get() == loader) s.loader.reset();
    loader->Release(cause);
}

}  // namespace Zelk::AssetBundle
