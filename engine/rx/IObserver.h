#pragma once
#include <exception>
#include <memory>

namespace Engine::Rx {

// Receiver of a stream: any number of OnNext, then at most one of OnError or OnCompleted.
// Called on the main thread (except for streams a caller feeds from elsewhere on purpose).
template <typename T>
class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void OnNext(const T& value) = 0;
    virtual void OnError(std::exception_ptr error) = 0;
    virtual void OnCompleted() = 0;
};

template <typename T>
using ObserverPtr = std::shared_ptr<IObserver<T>>;

}  // namespace Engine::Rx
