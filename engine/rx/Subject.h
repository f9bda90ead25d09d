#pragma once
#include "engine/rx/SubjectHandle.h"

namespace Engine::Rx {

// A hot stream fed by hand: each value goes to the observers subscribed at that moment. After
// OnError/OnCompleted, later values are ignored and new observers get the terminal event at
// once. Handlers may subscribe and unsubscribe (anyone) while being called. Main thread only.
template <typename T>
class Subject : public Detail::SubjectHandle<T> {
public:
    Subject()
        : Detail::SubjectHandle<T>(std::make_shared<Detail::SubjectCore<T>>(Detail::SubjectKind::Plain)) {}

    void OnNext(const T& value) {
        if (this->core) this->core->OnNext(value);
    }
    void OnNext() requires std::same_as<T, Unit> { OnNext(Unit{}); }
    void OnError(std::exception_ptr error) {
        if (this->core) this->core->OnError(error);
    }
    void OnCompleted() {
        if (this->core) this->core->OnCompleted();
    }
    // This subject as an observer, to feed it from another stream (it keeps the subject alive).
    ObserverPtr<T> AsObserver() const { return this->core; }
};

}  // namespace Engine::Rx
