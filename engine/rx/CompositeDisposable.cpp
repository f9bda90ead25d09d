#include "engine/rx/CompositeDisposable.h"

#include <algorithm>
#include <utility>

namespace Engine::Rx {
namespace {

// Items are taken out before any is disposed, so that one that touches the group sees a
// consistent (empty) list.
void DisposeAll(std::vector<DisposablePtr> taken) {
    for (auto& item : taken) item->Dispose();
}

}  // namespace

CompositeDisposable::~CompositeDisposable() {
    DisposeAll(std::move(items));
}

void CompositeDisposable::Add(DisposablePtr item) {
    if (!item) return;
    if (disposed) {
        item->Dispose();
        return;
    }
    items.push_back(std::move(item));
}

bool CompositeDisposable::Remove(const DisposablePtr& item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return false;
    DisposablePtr held = std::move(*it);
    items.erase(it);
    held->Dispose();
    return true;
}

void CompositeDisposable::Clear() {
    std::vector<DisposablePtr> taken;
    taken.swap(items);
    DisposeAll(std::move(taken));
}

void CompositeDisposable::Dispose() {
    if (disposed) return;
    disposed = true;
    Clear();
}

}  // namespace Engine::Rx
