#pragma once
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/DisposableResource.h"
#include "lib/assetbundle/IResourceLoader.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Zelk::AssetBundle {

// Shared, reference-counted handles: every load of a name hands out a handle of one copy, and the
// copy is disposed (and the name forgotten) when the last of them is disposed or dropped. Two loads
// of one name that race keep the first copy stored and dispose the second. The table is locked
// while entries go in or out; disposal never runs under the lock (a resource's disposal may come
// back to this loader).
template <typename T>
class RefCountLoader : public ICachedResourceLoader<T>, public IOptimizedResourceLoader<T> {
public:
    using IOptimizedResourceLoader<T>::LoadAsync;

    // Throws ArgumentNullException("source") without a source.
    explicit RefCountLoader(ResourceLoaderPtr<T> source)
        : srcLoader(std::move(source)), table(std::make_shared<Table>()) {
        if (!srcLoader) throw ArgumentNullException("source");
    }

    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        TraceNames();
        if (auto handle = Share(name))
            return Engine::Rx::Observable<DisposableResourcePtr<T>>::Return(handle);
        auto t = table;
        return srcLoader->LoadAsync(name).Select(
            [t, name](const DisposableResourcePtr<T>& r) { return Finish(t, name, r); });
    }

    DisposableResourcePtr<T> Load(const std::string& name) override {
        if (auto handle = Share(name)) return handle;
        return Finish(table, name, srcLoader->Load(name));
    }

    // Names cached now take their handles at once (so they stay loaded while the rest arrive); the
    // others come from one multi-name load of the source. A failure disposes every handle taken.
    Engine::Rx::Observable<ResourceHandles<T>> LoadAsync(const std::vector<std::string>& names) override {
        auto t = table;
        auto src = srcLoader;
        return Engine::Rx::Observable<ResourceHandles<T>>::Create(
            [t, src, names](const Engine::Rx::ObserverPtr<ResourceHandles<T>>& observer) {
                auto out = std::make_shared<ResourceHandles<T>>(names.size());
                std::vector<size_t> restAt;
                std::vector<std::string> rest;
                for (size_t i = 0; i < names.size(); ++i) {
                    if (auto handle = Share(t, names[i])) {
                        (*out)[i] = std::move(handle);
                    } else {
                        restAt.push_back(i);
                        rest.push_back(names[i]);
                    }
                }
                auto ended = std::make_shared<bool>(false);
                auto fail = [out, ended, observer](std::exception_ptr e) {
                    if (*ended) return;
                    *ended = true;
                    Detail::DisposeAll<T>(*out);
                    observer->OnError(e);
                };
                auto subscription = Detail::LoadAll<T>(src, rest).Subscribe(
                    [t, rest, restAt, out, ended, observer, fail](const ResourceHandles<T>& loaded) {
                        if (*ended) {
                            Detail::DisposeAll<T>(loaded);
                            return;
                        }
                        size_t k = 0;
                        try {
                            for (; k < rest.size(); ++k)
                                (*out)[restAt[k]] =
                                    Finish(t, rest[k], k < loaded.size() ? loaded[k] : nullptr);
                        } catch (...) {
                            for (size_t j = k + 1; j < loaded.size(); ++j)
                                if (loaded[j]) loaded[j]->Dispose();
                            fail(std::current_exception());
                            return;
                        }
                        *ended = true;
                        observer->OnNext(*out);
                        observer->OnCompleted();
                    },
                    fail);
                return Engine::Rx::Disposable::Create([subscription, out, ended] {
                    subscription->Dispose();
                    if (*ended) return;
                    *ended = true;
                    Detail::DisposeAll<T>(*out);
                });
            });
    }

    // Disposes every cached resource now, whatever handles are out, and empties the table.
    void UnloadAll() override {
        std::unordered_map<std::string, std::shared_ptr<RefCountDisposableResource<T>>> gone;
        {
            std::lock_guard<std::mutex> lock(table->mutex);
            gone.swap(table->cache);
            table->cachedAt.clear();
        }
        for (auto& [name, entry] : gone) entry->DisposeForce();
    }
    void Dispose() override { UnloadAll(); }

    size_t CachedCount() const {
        std::lock_guard<std::mutex> lock(table->mutex);
        return table->cache.size();
    }

    // The line a load writes to the engine log in debug mode: "{ ", ", " + name per entry in the
    // order the names were cached, " }".
    std::string CachedNamesLine() const {
        std::vector<std::pair<uint64_t, const std::string*>> names;
        std::lock_guard<std::mutex> lock(table->mutex);
        names.reserve(table->cache.size());
        for (const auto& [name, entry] : table->cache) names.emplace_back(table->cachedAt.at(name), &name);
        std::sort(names.begin(), names.end());
        std::string line = "{ ";
        for (const auto& [at, name] : names) line += ", " + *name;
        return line + " }";
    }

private:
    using Entry = std::shared_ptr<RefCountDisposableResource<T>>;
    struct Table {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Entry> cache;
        // When each cached name came in (a count), for the listing line.
        std::unordered_map<std::string, uint64_t> cachedAt;
        uint64_t cachedCount = 0;
    };

    // Listing every name costs as much as the table is big: only where someone reads it.
    void TraceNames() const {
        if (BasicConfig::DebugModeEnabled()) Engine::Log::Info(CachedNamesLine());
    }

    DisposableResourcePtr<T> Share(const std::string& name) const { return Share(table, name); }
    static DisposableResourcePtr<T> Share(const std::shared_ptr<Table>& t, const std::string& name) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(t->mutex);
            if (auto it = t->cache.find(name); it != t->cache.end()) entry = it->second;
        }
        return entry ? entry->GetDisposableResource() : nullptr;
    }

    static DisposableResourcePtr<T> Finish(const std::shared_ptr<Table>& t, const std::string& name,
                                           const DisposableResourcePtr<T>& r) {
        if (!r) {
            Engine::Log::Warning("resource is not found!:" + name);
            return nullptr;
        }
        Entry winner;
        Entry made;
        {
            std::lock_guard<std::mutex> lock(t->mutex);
            if (auto it = t->cache.find(name); it != t->cache.end()) {
                winner = it->second;
            } else {
                // The copy forgets its name when it goes, unless a newer entry took the name.
                auto slot = std::make_shared<const RefCountDisposableResource<T>*>(nullptr);
                std::weak_ptr<Table> weak = t;
                auto wrapped = DisposableResource::DoOnDispose(r, [weak, name, slot] {
                    Entry removed;
                    if (auto live = weak.lock()) {
                        std::lock_guard<std::mutex> lock(live->mutex);
                        if (auto it = live->cache.find(name);
                            it != live->cache.end() && it->second.get() == *slot) {
                            removed = std::move(it->second);
                            live->cache.erase(it);
                            live->cachedAt.erase(name);
                        }
                    }
                });
                made = DisposableResource::RefCount(wrapped);
                *slot = made.get();
                t->cache.emplace(name, made);
                t->cachedAt[name] = t->cachedCount++;
            }
        }
        if (winner) {
            r->Dispose();
            return winner->GetDisposableResource();
        }
        return made->DisposeAndGetDisposableResouce();
    }

    ResourceLoaderPtr<T> srcLoader;
    std::shared_ptr<Table> table;
};

}  // namespace Zelk::AssetBundle
