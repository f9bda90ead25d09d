#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/DisposableResource.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// One shared copy per name, owned by its first loader: the first caller's handle releases the
// resource (and forgets the name); handles served from the cache give back nothing, and once the
// first caller has disposed they refer to a released resource. The table is locked while entries
// go in or out; disposal never runs under the lock.
template <typename T>
class CachedResourceLoader : public ICachedResourceLoader<T> {
public:
    // Throws ArgumentNullException("source") without a source.
    explicit CachedResourceLoader(ResourceLoaderPtr<T> source)
        : source(std::move(source)), table(std::make_shared<Table>()) {
        if (!this->source) throw ArgumentNullException("source");
    }
    ~CachedResourceLoader() override = default;

    // The cached handle at once, else the source's load, shared between subscribers and replayed
    // to late ones.
    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        if (auto cached = Find(name)) return Engine::Rx::Observable<DisposableResourcePtr<T>>::Return(cached);
        auto t = table;
        return source->LoadAsync(name)
            .Select([t, name](const DisposableResourcePtr<T>& r) { return Cache(t, name, r); })
            .PublishLastRefCount();
    }
    // Throws ArgumentNullException("name") for an empty name.
    DisposableResourcePtr<T> Load(const std::string& name) override {
        if (name.empty()) throw ArgumentNullException("name");
        if (auto cached = Find(name)) return cached;
        return Cache(table, name, source->Load(name));
    }

    // Forgets every cached handle; resources whose first handle is still out stay loaded.
    void UnloadAll() override {
        std::unordered_map<std::string, DisposableResourcePtr<T>> gone;
        {
            std::lock_guard<std::mutex> lock(table->mutex);
            gone.swap(table->cache);
        }
        for (auto& [name, handle] : gone)
            if (handle) handle->Dispose();
    }
    void Dispose() override { UnloadAll(); }

    size_t CachedCount() const {
        std::lock_guard<std::mutex> lock(table->mutex);
        return table->cache.size();
    }

private:
    struct Table {
        mutable std::mutex mutex;
        std::unordered_map<std::string, DisposableResourcePtr<T>> cache;
    };

    DisposableResourcePtr<T> Find(const std::string& name) const {
        std::lock_guard<std::mutex> lock(table->mutex);
        auto it = table->cache.find(name);
        return it == table->cache.end() ? nullptr : it->second;
    }

    static DisposableResourcePtr<T> Cache(const std::shared_ptr<Table>& t, const std::string& name,
                                          const DisposableResourcePtr<T>& r) {
        if (name.empty()) throw ArgumentNullException("name");
        if (!r) return nullptr;
        DisposableResourcePtr<T> winner;
        DisposableResourcePtr<T> stored;
        {
            std::lock_guard<std::mutex> lock(t->mutex);
            if (auto it = t->cache.find(name); it != t->cache.end()) {
                winner = it->second;
            } else {
                stored = DisposableResource::Create<T>(Engine::Rx::Disposable::Empty, r->Value());
                t->cache.emplace(name, stored);
            }
        }
        if (winner) {
            // Another load of the name finished first: keep its copy.
            r->Dispose();
            return winner;
        }
        std::weak_ptr<Table> weak = t;
        auto release = std::make_shared<Detail::ActionDisposable>([weak, name, stored, r] {
            DisposableResourcePtr<T> removed;
            if (auto live = weak.lock()) {
                std::lock_guard<std::mutex> lock(live->mutex);
                if (auto it = live->cache.find(name); it != live->cache.end() && it->second == stored) {
                    removed = std::move(it->second);
                    live->cache.erase(it);
                }
            }
            r->Dispose();
        });
        return DisposableResource::Create<T>(std::move(release), r->Value());
    }

    ResourceLoaderPtr<T> source;
    std::shared_ptr<Table> table;
};

}  // namespace Zelk::AssetBundle
