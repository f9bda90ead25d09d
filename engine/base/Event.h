#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

// A multicast event, like a C# event: handlers added and removed by id, invoked in the order added.
// Adding or removing during Invoke is safe: removed handlers are skipped, added ones wait for the
// next Invoke. Main thread only.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id Add(Handler handler) {
        Id id = nextId++;
        entries.push_back({id, std::move(handler), true});
        return id;
    }
    bool Remove(Id id) {
        for (auto& e : entries) {
            if (e.id == id && e.live) {
                e.live = false;
                dirty = true;
                if (depth == 0) Compact();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries) e.live = false;
        dirty = true;
        if (depth == 0) Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries) n += e.live ? 1 : 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) {
        ++depth;
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (!entries[i].live) continue;
            // Copy: the handler may remove itself, which must not destroy it while it runs.
            Handler h = entries[i].handler;
            h(args...);
        }
        if (--depth == 0 && dirty) Compact();
    }

private:
    struct Entry {
        Id id;
        Handler handler;
        bool live;
    };
    void Compact() {
        std::erase_if(entries, [](const Entry& e) { return !e.live; });
        dirty = false;
    }
    std::vector<Entry> entries;
    Id nextId = 1;
    int depth = 0;
    bool dirty = false;
};

}  // namespace Engine
