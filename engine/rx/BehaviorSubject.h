#pragma once
#include "engine/rx/SubjectHandle.h"

namespace Engine::Rx {

// A Subject with a current value: every new observer first gets that value, at once, inside
// Subscribe. Main thread only.
template <typename T>
class BehaviorSubject : public Detail::SubjectHandle<T> {
public:
    explicit BehaviorSubject(T initial)
        : Detail::SubjectHandle<T>(
              std::make_shared<Detail::SubjectCore<T>>(Detail::SubjectKind::Behavior, std::move(initial))) {}

    const T& Value() const { return this->core->Value(); }
    void OnNext(const T& value) {
        if (this->core) this->core->OnNext(value);
    }
    void OnError(std::exception_ptr error) {
        if (this->core) this->core->OnError(error);
    }
    void OnCompleted() {
        if (this->core) this->core->OnCompleted();
    }
    ObserverPtr<T> AsObserver() const { return this->core; }
};

}  // namespace Engine::Rx
