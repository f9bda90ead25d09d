#pragma once
#include <cstddef>
#include <vector>

#include "engine/rx/IDisposable.h"

namespace Engine::Rx {

// A group of disposables ended together: a component's subscriptions, a state's subscriptions.
// Destroying the group disposes what it still holds. Items may add to or clear the group while
// they are being disposed. Main thread only.
class CompositeDisposable final : public IDisposable {
public:
    CompositeDisposable() = default;
    ~CompositeDisposable() override;
    CompositeDisposable(const CompositeDisposable&) = delete;
    CompositeDisposable& operator=(const CompositeDisposable&) = delete;

    // Keeps item until Clear/Dispose; after Dispose, item is disposed at once. Null is ignored.
    void Add(DisposablePtr item);
    // Removes item and disposes it; false if the group did not hold it.
    bool Remove(const DisposablePtr& item);
    // Disposes every item and empties the group, which stays usable.
    void Clear();
    // Disposes every item, now and on every later Add.
    void Dispose() override;

    size_t Count() const { return items.size(); }
    bool IsDisposed() const { return disposed; }

private:
    std::vector<DisposablePtr> items;
    bool disposed = false;
};

}  // namespace Engine::Rx
