#pragma once
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/rx/IDisposable.h"
#include "engine/rx/IObserver.h"
#include "engine/rx/UnhandledError.h"

namespace Engine::Rx::Detail {

// Stands for a handler the subscriber did not give.
struct NoHandler {};

// The end of every Subscribe: calls the user's handlers and is the subscription handle itself.
// After a terminal event or Dispose nothing more reaches the handlers, and the upstream is
// released, which also breaks any ownership cycle through it. An exception thrown by a handler
// ends the subscription and goes on to the caller of the event (the pumps log it).
template <typename T, typename N, typename E, typename C>
class LambdaObserver final : public IObserver<T>, public IDisposable {
public:
    LambdaObserver(N n, E e, C c) : onNext(std::move(n)), onError(std::move(e)), onCompleted(std::move(c)) {}

    // The subscription of the source; disposed at once if this already ended.
    void SetUpstream(DisposablePtr up) {
        if (stopped) {
            if (up) up->Dispose();
            return;
        }
        upstream = std::move(up);
    }
    bool IsStopped() const { return stopped; }

    void OnNext(const T& value) override {
        if (stopped) return;
        if constexpr (!std::is_same_v<N, NoHandler>) {
            try {
                if constexpr (std::is_invocable_v<N&, const T&>) {
                    onNext(value);
                } else {
                    onNext();
                }
            } catch (...) {
                Dispose();
                throw;
            }
        }
    }

    void OnError(std::exception_ptr error) override {
        if (stopped) return;
        stopped = true;
        DisposablePtr up = std::move(upstream);
        upstream = nullptr;
        try {
            if constexpr (std::is_same_v<E, NoHandler>) {
                UnhandledError::Report(error);
            } else {
                onError(error);
            }
        } catch (...) {
            if (up) up->Dispose();
            throw;
        }
        if (up) up->Dispose();
    }

    void OnCompleted() override {
        if (stopped) return;
        stopped = true;
        DisposablePtr up = std::move(upstream);
        upstream = nullptr;
        try {
            if constexpr (!std::is_same_v<C, NoHandler>) onCompleted();
        } catch (...) {
            if (up) up->Dispose();
            throw;
        }
        if (up) up->Dispose();
    }

    void Dispose() override {
        if (stopped && !upstream) return;
        stopped = true;
        DisposablePtr up = std::move(upstream);
        upstream = nullptr;
        if (up) up->Dispose();
    }

private:
    N onNext;
    E onError;
    C onCompleted;
    DisposablePtr upstream;
    bool stopped = false;
};

}  // namespace Engine::Rx::Detail
