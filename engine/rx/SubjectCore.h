#pragma once
// Shared state behind Subject, BehaviorSubject, AsyncSubject and ReactiveProperty. Internal.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/rx/Disposable.h"
#include "engine/rx/IObserver.h"

namespace Engine::Rx::Detail {

enum class SubjectKind {
    Plain,     // values to current observers
    Behavior,  // plus the current value to each new observer
    Async,     // only the last value, at completion (and to later observers)
};

// Observers are kept in subscription order. While events are being delivered, removals only
// mark entries and the list is compacted afterwards, so a handler may subscribe or unsubscribe
// anyone (itself included) and no running observer is destroyed under its own feet. Observers
// added during delivery get the next event, not the current one.
template <typename T>
class SubjectCore final : public IObserver<T>, public std::enable_shared_from_this<SubjectCore<T>> {
public:
    explicit SubjectCore(SubjectKind k) : kind(k) {}
    SubjectCore(SubjectKind k, T initial) : kind(k), value(std::move(initial)) {}

    void OnNext(const T& v) override {
        if (terminated) return;
        if (kind != SubjectKind::Plain) value = v;
        if (kind == SubjectKind::Async) return;
        Scope scope(*this);
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (entries[i].live) entries[i].observer->OnNext(v);
        }
    }

    void OnError(std::exception_ptr e) override {
        if (terminated) return;
        terminated = true;
        error = e;
        Scope scope(*this);
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (!entries[i].live) continue;
            entries[i].live = false;
            dirty = true;
            entries[i].observer->OnError(e);
        }
    }

    void OnCompleted() override {
        if (terminated) return;
        terminated = true;
        Scope scope(*this);
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (!entries[i].live) continue;
            entries[i].live = false;
            dirty = true;
            IObserver<T>& o = *entries[i].observer;
            if (kind == SubjectKind::Async && value) o.OnNext(*value);
            o.OnCompleted();
        }
    }

    DisposablePtr Subscribe(const ObserverPtr<T>& o) {
        if (terminated) {
            if (error) {
                o->OnError(error);
            } else {
                if (kind == SubjectKind::Async && value) o->OnNext(*value);
                o->OnCompleted();
            }
            return Disposable::Empty;
        }
        const uint64_t id = ++lastId;
        entries.push_back(Entry{o, id, true});
        if (kind == SubjectKind::Behavior) {
            Scope scope(*this);
            o->OnNext(*value);
        }
        return std::make_shared<Subscription>(this->weak_from_this(), id);
    }

    void Unsubscribe(uint64_t id) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) return;
        if (depth > 0) {
            it->live = false;
            dirty = true;
            return;
        }
        // Taken out before it is destroyed: its destructor may reach this subject again.
        ObserverPtr<T> held = std::move(it->observer);
        entries.erase(it);
    }

    bool HasObservers() const {
        return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.live; });
    }
    bool IsTerminated() const { return terminated; }
    bool HasValue() const { return value.has_value(); }
    const T& Value() const { return *value; }
    // BehaviorSubject/ReactiveProperty: replaces the value without telling anyone.
    void SetSilently(T v) { value = std::move(v); }

    // Called by the owning handle when it goes away: if that happens inside a delivery, this
    // core stays alive until the outermost delivery has finished.
    static void Release(std::shared_ptr<SubjectCore> core) {
        if (core && core->depth > 0) core->keepAlive = std::move(core);
    }

private:
    struct Entry {
        ObserverPtr<T> observer;
        uint64_t id;
        bool live;
    };

    class Subscription final : public IDisposable {
    public:
        Subscription(std::weak_ptr<SubjectCore> c, uint64_t i) : core(std::move(c)), id(i) {}
        void Dispose() override {
            if (auto c = core.lock()) c->Unsubscribe(id);
            core.reset();
        }

    private:
        std::weak_ptr<SubjectCore> core;
        uint64_t id;
    };

    // Marks a delivery; the last one out compacts the list (and lets go of a released core).
    class Scope {
    public:
        explicit Scope(SubjectCore& c) : core(c) { ++core.depth; }
        ~Scope() {
            if (--core.depth == 0) core.EndDelivery();
        }

    private:
        SubjectCore& core;
    };

    void EndDelivery() {
        if (!dirty && !keepAlive) return;
        dirty = false;
        std::vector<ObserverPtr<T>> dropped;
        size_t w = 0;
        for (size_t r = 0; r < entries.size(); ++r) {
            if (entries[r].live) {
                if (w != r) entries[w] = std::move(entries[r]);
                ++w;
            } else {
                dropped.push_back(std::move(entries[r].observer));
            }
        }
        entries.resize(w);
        auto self = std::move(keepAlive);
        keepAlive = nullptr;
        // The locals die on return (possibly this core with them); no member is touched after.
    }

    SubjectKind kind;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<Entry> entries;
    uint64_t lastId = 0;
    int depth = 0;
    bool dirty = false;  // entries marked dead during a delivery
    bool terminated = false;
    std::shared_ptr<SubjectCore> keepAlive;
};

}  // namespace Engine::Rx::Detail
