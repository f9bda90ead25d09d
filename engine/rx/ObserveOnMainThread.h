#pragma once
// Observable<T>::ObserveOnMainThread; included by Observable.h.
#include <exception>
#include <memory>
#include <utility>

#include "engine/rx/MainThreadDispatcher.h"
#include "engine/rx/Observable.h"

namespace Engine::Rx {
namespace Detail {

// Called on any thread; every event is re-posted and delivered by MainThreadDispatcher::Drain.
// Its flags are only read and written by the posted work, on the main thread.
template <typename T>
class ObserveOnMainThreadNode final : public IObserver<T>,
                                      public std::enable_shared_from_this<ObserveOnMainThreadNode<T>> {
public:
    explicit ObserveOnMainThreadNode(ObserverPtr<T> d) : down(std::move(d)) {}
    void OnNext(const T& value) override {
        MainThreadDispatcher::Post([self = this->shared_from_this(), value] {
            if (!self->done) self->down->OnNext(value);
        });
    }
    void OnError(std::exception_ptr error) override {
        MainThreadDispatcher::Post([self = this->shared_from_this(), error] {
            if (self->done) return;
            self->done = true;
            self->down->OnError(error);
        });
    }
    void OnCompleted() override {
        MainThreadDispatcher::Post([self = this->shared_from_this()] {
            if (self->done) return;
            self->done = true;
            self->down->OnCompleted();
        });
    }

private:
    ObserverPtr<T> down;
    bool done = false;
};

}  // namespace Detail

template <typename T>
Observable<T> Observable<T>::ObserveOnMainThread() const {
    return Lift<T>([](const ObserverPtr<T>& down) {
        return std::make_shared<Detail::ObserveOnMainThreadNode<T>>(down);
    });
}

}  // namespace Engine::Rx
