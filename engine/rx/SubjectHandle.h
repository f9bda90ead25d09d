#pragma once
// Common owner handle of the subject types. Internal.
#include <concepts>
#include <memory>
#include <utility>

#include "engine/rx/Observable.h"
#include "engine/rx/SubjectCore.h"

namespace Engine::Rx::Detail {

// Owns one core. Streams made by AsObservable refer to it weakly: once the owner is gone they
// never emit again (nothing completes them). Movable, not copyable; a moved-from handle ignores
// events and has no value to read.
template <typename T>
class SubjectHandle {
public:
    explicit SubjectHandle(std::shared_ptr<SubjectCore<T>> c) : core(std::move(c)) {}
    ~SubjectHandle() { SubjectCore<T>::Release(std::move(core)); }
    SubjectHandle(const SubjectHandle&) = delete;
    SubjectHandle& operator=(const SubjectHandle&) = delete;
    SubjectHandle(SubjectHandle&& other) noexcept : core(std::move(other.core)) {}
    SubjectHandle& operator=(SubjectHandle&& other) noexcept {
        if (this != &other) {
            SubjectCore<T>::Release(std::move(core));
            core = std::move(other.core);
        }
        return *this;
    }

    bool HasObservers() const { return core && core->HasObservers(); }
    bool IsCompleted() const { return core && core->IsTerminated(); }

    Observable<T> AsObservable() const {
        std::weak_ptr<SubjectCore<T>> weak = core;
        return Observable<T>([weak](const ObserverPtr<T>& observer) -> DisposablePtr {
            if (auto c = weak.lock()) return c->Subscribe(observer);
            return Disposable::Empty;
        });
    }

protected:
    std::shared_ptr<SubjectCore<T>> core;
};

}  // namespace Engine::Rx::Detail
