#pragma once
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Addressables.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/Observable.h"
#include "game/assets/AddressableLoadException.h"

namespace Plume {

// Loads assets by address as one-value streams. Stateless; main thread only.
class AddressableAssetManager {
public:
    // A cold stream: each subscription starts its own load and, at the frame pump that finishes it,
    // gets the asset then completion, or an AddressableLoadException (also written to the engine log).
    // The asset stays loaded: whoever frees it does so through Engine::Addressables. Ending the
    // subscription before the load finishes gives the load back unused.
    template <typename T>
    static Engine::Rx::Observable<T*> LoadAsObservable(const std::string& assetPath) {
        return Engine::Rx::Create<T*>([assetPath](const Engine::Rx::ObserverPtr<T*>& observer) {
            auto handle = Engine::Addressables::LoadAssetAsync<T>(assetPath);
            auto live = std::make_shared<bool>(true);
            handle.Completed([observer, live, assetPath](const Engine::AsyncOperationHandle<T>& done) {
                if (!*live) return;
                if (done.Status() == Engine::AsyncOperationStatus::Succeeded && done.Result()) {
                    observer->OnNext(done.Result());
                } else {
                    LogLoadFailure(assetPath);
                    observer->OnError(std::make_exception_ptr(
                        AddressableLoadException(assetPath, done.OperationException())));
                }
                observer->OnCompleted();
            });
            return Engine::Rx::Disposable::Create([live, handle] {
                *live = false;
                // Nobody will get this asset, so nobody could free it.
                if (!handle.IsDone()) Engine::Addressables::Release(handle);
            });
        });
    }

private:
    static void LogLoadFailure(const std::string& assetPath);
};

}  // namespace Plume
