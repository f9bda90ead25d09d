#pragma once
#include "engine/rx/SubjectHandle.h"

namespace Engine::Rx {

// Publishes the last value only, at completion; observers that come later get that value and the
// completion at once (the shape of a one-shot asynchronous result). Completing without a value
// sends completion alone. Main thread only.
template <typename T>
class AsyncSubject : public Detail::SubjectHandle<T> {
public:
    AsyncSubject()
        : Detail::SubjectHandle<T>(std::make_shared<Detail::SubjectCore<T>>(Detail::SubjectKind::Async)) {}

    bool HasValue() const { return this->core && this->core->HasValue(); }
    // REQUIRES: HasValue().
    const T& Value() const { return this->core->Value(); }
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
    ObserverPtr<T> AsObserver() const { return this->core; }
};

}  // namespace Engine::Rx
