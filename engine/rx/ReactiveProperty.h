#pragma once
#include <concepts>

#include "engine/rx/SubjectHandle.h"

namespace Engine::Rx {

// A value whose changes are a stream: AsObservable() gives the current value at once, then every
// change. Setting an equal value tells nobody (types without == always notify). Main thread only.
template <typename T>
class ReactiveProperty : public Detail::SubjectHandle<T> {
public:
    ReactiveProperty() : ReactiveProperty(T{}) {}
    explicit ReactiveProperty(T initial)
        : Detail::SubjectHandle<T>(
              std::make_shared<Detail::SubjectCore<T>>(Detail::SubjectKind::Behavior, std::move(initial))) {}

    const T& Value() const { return this->core->Value(); }
    void SetValue(const T& value) {
        if constexpr (std::equality_comparable<T>) {
            if (this->core->Value() == value) return;
        }
        this->core->OnNext(value);
    }
    void SetValueAndForceNotify(const T& value) { this->core->OnNext(value); }
};

}  // namespace Engine::Rx
