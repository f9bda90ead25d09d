/*
 * Splits loading between two loaders by a test on the name. A single name goes straight to the
 * chosen side. A list is divided when LoadAsync is called, and each subscription then loads both
 * parts and merges them by their remembered positions. State shared by that subscription's
 * callbacks records which ending came first: both sides done, a failure, or disposal. Handles
 * reach the observer only in the merged array; after any other ending they are disposed, even if
 * they arrive late.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Routes each name to `ifTrue` or `ifFalse` by `pred`. The multi-name load asks each side once for
// its names and puts the handles back in the order of the names. Throws ArgumentNullException
// ("pred", "then" or "else_") when one of the three is missing.
template <typename T>
class IfThenElseLoader : public IOptimizedResourceLoader<T> {
public:
    using Predicate = std::function<bool(const std::string&)>;

    IfThenElseLoader(Predicate pred, ResourceLoaderPtr<T> then, ResourceLoaderPtr<T> else_)
        : ifTrue(std::move(then)), ifFalse(std::move(else_)), pred(std::move(pred)) {
        // The parameter of the same name has been moved from, so the member is the one to test.
        if (!this->pred) throw ArgumentNullException("pred");
        if (!ifTrue) throw ArgumentNullException("then");
        if (!ifFalse) throw ArgumentNullException("else_");
    }

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        return Choose(name)->LoadAsync(name);
    }
    DisposableResourcePtr<T> Load(const std::string& name) override { return Choose(name)->Load(name); }

    // When one side fails (or the subscription ends first), the handles that arrived are disposed.
    Engine::Rx::Observable<ResourceHandles<T>> LoadAsync(const std::vector<std::string>& names) override {
        // Positions and names grow in step. For names {a, b, c} with a and c true, trueAt is {0,
        // 2} and falseAt is {1}, so the true side's second handle goes back to position 2.
        std::vector<size_t> trueAt, falseAt;
        std::vector<std::string> trueNames, falseNames;
        for (size_t i = 0; i < names.size(); ++i) {
            const bool side = pred(names[i]);
            (side ? trueAt : falseAt).push_back(i);
            (side ? trueNames : falseNames).push_back(names[i]);
        }
        const size_t count = names.size();
        // A side may get no names. For a loader without a multi-name load of its own, LoadAll then
        // yields an empty array and completes, so the merge does not wait for it.
        auto left = Detail::LoadAll<T>(ifTrue, trueNames);
        auto right = Detail::LoadAll<T>(ifFalse, falseNames);
        return Engine::Rx::Observable<ResourceHandles<T>>::Create(
            [left, right, trueAt, falseAt,
             count](const Engine::Rx::ObserverPtr<ResourceHandles<T>>& observer) {
                // The optionals tell a side that has not answered from one that answered with an
                // empty array.
                struct Both {
                    std::optional<ResourceHandles<T>> a, b;
                    bool ended = false;
                };
                auto both = std::make_shared<Both>();
                // Runs when either side completes; the call that finds both arrays present does
                // the merge. `ended` is set before OnNext, so an observer that disposes its
                // subscription from inside OnNext keeps the handles it was just given.
                auto finish = [both, observer, trueAt, falseAt, count] {
                    if (both->ended || !both->a || !both->b) return;
                    both->ended = true;
                    ResourceHandles<T> out(count);
                    // The size test covers a side that returns fewer handles than names: the
                    // positions left over stay null.
                    for (size_t k = 0; k < trueAt.size() && k < both->a->size(); ++k)
                        out[trueAt[k]] = (*both->a)[k];
                    for (size_t k = 0; k < falseAt.size() && k < both->b->size(); ++k)
                        out[falseAt[k]] = (*both->b)[k];
                    observer->OnNext(out);
                    observer->OnCompleted();
                };
                // The first failure wins. The other side is not cancelled here; if its array still
                // comes, `take` sees `ended` and disposes it.
                auto fail = [both, observer](std::exception_ptr e) {
                    if (both->ended) return;
                    both->ended = true;
                    if (both->a) Detail::DisposeAll<T>(*both->a);
                    if (both->b) Detail::DisposeAll<T>(*both->b);
                    observer->OnError(e);
                };
                auto take = [both](std::optional<ResourceHandles<T>>& slot,
                                   const ResourceHandles<T>& handles) {
                    if (both->ended) {
                        Detail::DisposeAll<T>(handles);
                        return;
                    }
                    slot = handles;
                };
                auto subs = std::make_shared<Engine::Rx::CompositeDisposable>();
                subs->Add(left.Subscribe([both, take](const ResourceHandles<T>& h) { take(both->a, h); },
                                         fail, [finish] { finish(); }));
                subs->Add(right.Subscribe([both, take](const ResourceHandles<T>& h) { take(both->b, h); },
                                          fail, [finish] { finish(); }));
                // Ended early: what arrived is nobody's.
                return Engine::Rx::Disposable::Create([both, subs] {
                    // The sources are stopped first, which lets each side clean up what it has
                    // gathered; then the arrays already stored here are disposed, unless an
                    // earlier ending has dealt with them.
                    subs->Dispose();
                    if (both->ended) return;
                    both->ended = true;
                    if (both->a) Detail::DisposeAll<T>(*both->a);
                    if (both->b) Detail::DisposeAll<T>(*both->b);
                });
            });
    }

private:
    // Returns a reference to a member, so it is valid only as long as this loader. The predicate
    // is asked anew on each call.
    const ResourceLoaderPtr<T>& Choose(const std::string& name) const {
        return pred(name) ? ifTrue : ifFalse;
    }

    ResourceLoaderPtr<T> ifTrue;
    ResourceLoaderPtr<T> ifFalse;
    Predicate pred;
};

}  // namespace Zelk::AssetBundle
