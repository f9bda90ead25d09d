#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/rx/Disposable.h"
#include "engine/rx/IObserver.h"
#include "engine/rx/LambdaObserver.h"
#include "engine/rx/OperatorNodes.h"
#include "engine/rx/Unit.h"

namespace Engine::Rx {

template <typename T>
class ConnectableObservable;

// A cold stream: nothing runs until Subscribe, and each subscription runs the source anew (use
// Share / PublishLastRefCount to multicast). A cheap handle (one shared_ptr), safe to copy and to
// keep. Operators are lazy and allocate per subscription only, never per event. Main thread only.
// A default-constructed Observable never emits.
template <typename T>
class Observable {
public:
    using ValueType = T;
    // Called once per subscription with the observer to feed; returns what ends the subscription.
    using SubscribeFunction = std::function<DisposablePtr(const ObserverPtr<T>&)>;

    Observable() : subscribe(NeverFunction()) {}
    explicit Observable(SubscribeFunction fn)
        : subscribe(fn ? std::make_shared<const SubscribeFunction>(std::move(fn)) : NeverFunction()) {}

    // --- Subscribing. The result ends the subscription; dropping it does not. Handlers take the
    // value (or nothing); a missing onError sends errors to the engine log.
    DisposablePtr Subscribe() const {
        return SubscribeWith(Detail::NoHandler{}, Detail::NoHandler{}, Detail::NoHandler{});
    }
    template <typename N>
    requires(!std::is_convertible_v<N, ObserverPtr<T>>) DisposablePtr Subscribe(N onNext)
    const { return SubscribeWith(std::move(onNext), Detail::NoHandler{}, Detail::NoHandler{}); }
    // The second handler is onError if it takes a std::exception_ptr, else onCompleted.
    template <typename N, typename X>
    DisposablePtr Subscribe(N onNext, X second) const {
        if constexpr (std::is_invocable_v<X&, std::exception_ptr>) {
            return SubscribeWith(std::move(onNext), std::move(second), Detail::NoHandler{});
        } else {
            return SubscribeWith(std::move(onNext), Detail::NoHandler{}, std::move(second));
        }
    }
    template <typename N, typename E, typename C>
    DisposablePtr Subscribe(N onNext, E onError, C onCompleted) const {
        return SubscribeWith(std::move(onNext), std::move(onError), std::move(onCompleted));
    }
    DisposablePtr Subscribe(const ObserverPtr<T>& observer) const {
        return SubscribeWith([observer](const T& v) { observer->OnNext(v); },
                             [observer](std::exception_ptr e) { observer->OnError(e); },
                             [observer] { observer->OnCompleted(); });
    }
    // Operator plumbing: feeds observer with no guard. Prefer Subscribe.
    DisposablePtr SubscribeRaw(const ObserverPtr<T>& observer) const { return (*subscribe)(observer); }

    // --- Operators.
    template <typename P>
    Observable<T> Where(P predicate) const {
        return Lift<T>([predicate](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::WhereNode<T, P>>(down, predicate);
        });
    }

    template <typename F, typename U = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Observable<U> Select(F selector) const {
        return Lift<U>([selector](const ObserverPtr<U>& down) {
            return std::make_shared<Detail::SelectNode<T, U, F>>(down, selector);
        });
    }

    // The first value, then completion; completing without one is a SequenceEmptyError.
    Observable<T> First() const { return First(Detail::AnyValue{}); }
    template <typename P>
    Observable<T> First(P predicate) const {
        return Lift<T>([predicate](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::FirstNode<T, P>>(down, predicate);
        });
    }

    // At most count values; Take(0) completes at once without subscribing.
    Observable<T> Take(int64_t count) const {
        if (count <= 0) return Observable<T>::Empty();
        return Lift<T>([count](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::TakeNode<T>>(down, count);
        });
    }
    Observable<T> Skip(int64_t count) const {
        if (count <= 0) return *this;
        return Lift<T>([count](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::SkipNode<T>>(down, count);
        });
    }

    // Side effects before passing events on; a throwing handler ends the stream with its error.
    template <typename N>
    Observable<T> Do(N onNext) const {
        return DoWith(std::move(onNext), Detail::NoHandler{}, Detail::NoHandler{});
    }
    template <typename N, typename X>
    Observable<T> Do(N onNext, X second) const {
        if constexpr (std::is_invocable_v<X&, std::exception_ptr>) {
            return DoWith(std::move(onNext), std::move(second), Detail::NoHandler{});
        } else {
            return DoWith(std::move(onNext), Detail::NoHandler{}, std::move(second));
        }
    }
    template <typename N, typename E, typename C>
    Observable<T> Do(N onNext, E onError, C onCompleted) const {
        return DoWith(std::move(onNext), std::move(onError), std::move(onCompleted));
    }
    template <typename C>
    Observable<T> DoOnCompleted(C onCompleted) const {
        return DoWith(Detail::NoHandler{}, Detail::NoHandler{}, std::move(onCompleted));
    }
    template <typename E>
    Observable<T> DoOnError(E onError) const {
        return DoWith(Detail::NoHandler{}, std::move(onError), Detail::NoHandler{});
    }

    // Runs action once, after the terminal event has been passed on or when the subscription ends.
    template <typename F>
    Observable<T> Finally(F action) const {
        auto src = subscribe;
        return Observable<T>([src, action](const ObserverPtr<T>& down) -> DisposablePtr {
            auto state = std::make_shared<Detail::FinallyState<F>>(action);
            DisposablePtr up = (*src)(std::make_shared<Detail::FinallyNode<T, F>>(down, state));
            return Disposable::Create([up, state] {
                up->Dispose();
                state->Run();
            });
        });
    }

    // On error, continues with handler(error): a std::exception_ptr -> Observable<T>.
    template <typename H>
    requires std::is_invocable_v<H&, std::exception_ptr> Observable<T> Catch(H handler)
    const {
        auto src = subscribe;
        return Observable<T>([src, handler](const ObserverPtr<T>& down) -> DisposablePtr {
            auto serial = std::make_shared<SerialDisposable>();
            serial->Set((*src)(std::make_shared<Detail::CatchNode<T, H>>(down, handler, serial)));
            return serial;
        });
    }
    // Only errors of type E are handled (handler(const E&) -> Observable<T>); others pass on.
    template <typename E, typename H>
    Observable<T> Catch(H handler) const {
        return Catch([handler](std::exception_ptr error) -> Observable<T> {
            try {
                std::rethrow_exception(error);
            } catch (const E& e) {
                return handler(e);
            } catch (...) {
                return Observable<T>::Throw(std::current_exception());
            }
        });
    }

    Observable<T> DistinctUntilChanged() const {
        return Lift<T>(
            [](const ObserverPtr<T>& down) { return std::make_shared<Detail::DistinctNode<T>>(down); });
    }

    Observable<Unit> AsUnitObservable() const {
        return Select([](const T&) { return Unit{}; });
    }

    // After an accepted value, drops values for the next `frames` frames (by Time::frameCount).
    Observable<T> ThrottleFirstFrame(int frames) const {
        return Lift<T>([frames](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::ThrottleFirstFrameNode<T>>(down, frames);
        });
    }
    // After an accepted value, drops values for `seconds` of game time (unscaled: real time).
    Observable<T> ThrottleFirst(double seconds, bool unscaled = false) const {
        return Lift<T>([seconds, unscaled](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::ThrottleFirstNode<T>>(down, seconds, unscaled);
        });
    }

    // Values of both streams as they come; completes when both have.
    Observable<T> Merge(const Observable<T>& other) const;

    // Pairs the i-th values of both streams through selector(const T&, const B&).
    template <typename B, typename F, typename R = std::decay_t<std::invoke_result_t<F&, const T&, const B&>>>
    Observable<R> Zip(const Observable<B>& other, F selector) const {
        auto left = *this;
        auto right = other;
        return Observable<R>([left, right, selector](const ObserverPtr<R>& down) -> DisposablePtr {
            using State = Detail::Zip2State<T, B, R, F>;
            auto state = std::make_shared<State>(down, selector);
            auto subs = state->subscriptions;
            subs->Add(left.SubscribeRaw(std::make_shared<Detail::Zip2Inner<State, 0, T>>(state)));
            subs->Add(right.SubscribeRaw(std::make_shared<Detail::Zip2Inner<State, 1, B>>(state)));
            return subs;
        });
    }

    // Each value maps to a stream (selector(const T&) -> Observable<U>) whose values are merged.
    template <typename F, typename O = std::decay_t<std::invoke_result_t<F&, const T&>>,
              typename U = typename O::ValueType>
    Observable<U> SelectMany(F selector) const {
        auto src = subscribe;
        return Observable<U>([src, selector](const ObserverPtr<U>& down) -> DisposablePtr {
            auto state = std::make_shared<Detail::MergeState<U>>(down);
            state->active = 1;
            auto subs = state->subscriptions;
            subs->Add((*src)(std::make_shared<Detail::SelectManyOuter<T, U, F>>(state, selector)));
            return subs;
        });
    }

    // Values until other emits its first value (other's completion alone changes nothing).
    template <typename O>
    Observable<T> TakeUntil(const Observable<O>& other) const {
        auto src = subscribe;
        auto trigger = other;
        return Observable<T>([src, trigger](const ObserverPtr<T>& down) -> DisposablePtr {
            auto state = std::make_shared<Detail::TakeUntilState<T>>(down);
            auto subs = state->subscriptions;
            subs->Add(trigger.SubscribeRaw(std::make_shared<Detail::TakeUntilOther<T, O>>(state)));
            if (!state->done) subs->Add((*src)(std::make_shared<Detail::TakeUntilMain<T>>(state)));
            return subs;
        });
    }

    // Delivers every event through MainThreadDispatcher (for sources fed from other threads).
    Observable<T> ObserveOnMainThread() const;

    // --- Multicasting (defined in ConnectableObservable.h, which this header includes).
    ConnectableObservable<T> Publish() const;
    ConnectableObservable<T> PublishLast() const;
    // One source subscription shared by all subscribers while at least one is subscribed.
    Observable<T> Share() const;
    // Like Share, and late subscribers get the last value and completion once it has completed.
    Observable<T> PublishLastRefCount() const;

    // --- Creation (also as free functions in Engine::Rx).
    // fn(observer) -> DisposablePtr runs per subscription; events after a terminal one are ignored
    // and the returned disposable runs when the subscription ends.
    template <typename F>
    static Observable<T> Create(F fn) {
        return Observable<T>([fn](const ObserverPtr<T>& down) -> DisposablePtr {
            auto node = std::make_shared<Detail::CreateNode<T>>(down);
            node->SetResource(fn(ObserverPtr<T>(node)));
            return std::make_shared<Detail::CreateSubscription<T>>(node);
        });
    }
    static Observable<T> Return(T value) {
        return Observable<T>([value](const ObserverPtr<T>& down) -> DisposablePtr {
            down->OnNext(value);
            down->OnCompleted();
            return Disposable::Empty;
        });
    }
    static Observable<T> Empty() {
        return Observable<T>([](const ObserverPtr<T>& down) -> DisposablePtr {
            down->OnCompleted();
            return Disposable::Empty;
        });
    }
    static Observable<T> Never() { return Observable<T>(); }
    static Observable<T> Throw(std::exception_ptr error) {
        return Observable<T>([error](const ObserverPtr<T>& down) -> DisposablePtr {
            down->OnError(error);
            return Disposable::Empty;
        });
    }
    template <typename E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) static Observable<T> Throw(E error) {
        return Throw(std::make_exception_ptr(std::move(error)));
    }

private:
    template <typename U>
    friend class Observable;

    static const std::shared_ptr<const SubscribeFunction>& NeverFunction() {
        static const auto never = std::make_shared<const SubscribeFunction>(
            [](const ObserverPtr<T>&) { return Disposable::Empty; });
        return never;
    }

    // A one-source operator: makeNode(downstream) builds the node fed by this stream.
    template <typename U, typename M>
    Observable<U> Lift(M makeNode) const {
        auto src = subscribe;
        return Observable<U>([src, makeNode](const ObserverPtr<U>& down) { return (*src)(makeNode(down)); });
    }

    template <typename N, typename E, typename C>
    Observable<T> DoWith(N onNext, E onError, C onCompleted) const {
        return Lift<T>([onNext, onError, onCompleted](const ObserverPtr<T>& down) {
            return std::make_shared<Detail::DoNode<T, N, E, C>>(down, onNext, onError, onCompleted);
        });
    }

    template <typename N, typename E, typename C>
    DisposablePtr SubscribeWith(N onNext, E onError, C onCompleted) const {
        auto sink = std::make_shared<Detail::LambdaObserver<T, N, E, C>>(
            std::move(onNext), std::move(onError), std::move(onCompleted));
        DisposablePtr up;
        try {
            up = (*subscribe)(sink);
        } catch (...) {
            // A failing source becomes the stream's error; a handler's own exception goes on.
            if (sink->IsStopped()) throw;
            sink->OnError(std::current_exception());
            return sink;
        }
        sink->SetUpstream(std::move(up));
        return sink;
    }

    std::shared_ptr<const SubscribeFunction> subscribe;
};

// --- Free creation functions and combinators.

template <typename T, typename F>
Observable<T> Create(F fn) {
    return Observable<T>::Create(std::move(fn));
}
template <typename T>
Observable<std::decay_t<T>> Return(T&& value) {
    return Observable<std::decay_t<T>>::Return(std::forward<T>(value));
}
template <typename T>
Observable<T> Empty() {
    return Observable<T>::Empty();
}
template <typename T>
Observable<T> Never() {
    return Observable<T>::Never();
}
template <typename T, typename E>
Observable<T> Throw(E error) {
    return Observable<T>::Throw(std::move(error));
}

// Values of all sources as they come; completes once all have (at once for none).
template <typename T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
    return Observable<T>([sources](const ObserverPtr<T>& down) -> DisposablePtr {
        if (sources.empty()) {
            down->OnCompleted();
            return Disposable::Empty;
        }
        auto state = std::make_shared<Detail::MergeState<T>>(down);
        state->active = static_cast<int64_t>(sources.size());
        auto subs = state->subscriptions;
        for (auto& source : sources) {
            if (state->done) break;
            subs->Add(source.SubscribeRaw(std::make_shared<Detail::MergeInner<T>>(state)));
        }
        return subs;
    });
}

template <typename T>
Observable<T> Observable<T>::Merge(const Observable<T>& other) const {
    return Rx::Merge<T>({*this, other});
}

// Rows of the i-th values of all sources; completes when a finished source has no value left.
template <typename T>
Observable<std::vector<T>> Zip(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>([sources](const ObserverPtr<std::vector<T>>& down) -> DisposablePtr {
        if (sources.empty()) {
            down->OnCompleted();
            return Disposable::Empty;
        }
        auto state = std::make_shared<Detail::ZipState<T>>(down, sources.size());
        auto subs = state->subscriptions;
        for (size_t i = 0; i < sources.size() && !state->done; ++i) {
            subs->Add(sources[i].SubscribeRaw(std::make_shared<Detail::ZipInner<T>>(state, i)));
        }
        return subs;
    });
}

// Once every source has completed: one row of their last values, then completion. If a source
// completed without a value the result completes without one. No sources: an empty row.
template <typename T>
Observable<std::vector<T>> WhenAll(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>([sources](const ObserverPtr<std::vector<T>>& down) -> DisposablePtr {
        if (sources.empty()) {
            down->OnNext(std::vector<T>{});
            down->OnCompleted();
            return Disposable::Empty;
        }
        auto state = std::make_shared<Detail::WhenAllState<T>>(down, sources.size());
        auto subs = state->subscriptions;
        for (size_t i = 0; i < sources.size() && !state->done; ++i) {
            subs->Add(sources[i].SubscribeRaw(std::make_shared<Detail::WhenAllInner<T>>(state, i)));
        }
        return subs;
    });
}

// Valueless form: one Unit once every source has completed (whatever they emitted).
inline Observable<Unit> WhenAll(std::vector<Observable<Unit>> sources) {
    return Observable<Unit>([sources](const ObserverPtr<Unit>& down) -> DisposablePtr {
        return Rx::Merge(sources).SubscribeRaw(std::make_shared<Detail::CompletionSignal>(down));
    });
}

// Brace-list forms: Merge({a, b}), Zip({a, b}), WhenAll({a, b}).
template <typename T>
Observable<T> Merge(std::initializer_list<Observable<T>> sources) {
    return Merge(std::vector<Observable<T>>(sources));
}
template <typename T>
Observable<std::vector<T>> Zip(std::initializer_list<Observable<T>> sources) {
    return Zip(std::vector<Observable<T>>(sources));
}
template <typename T>
Observable<std::vector<T>> WhenAll(std::initializer_list<Observable<T>> sources) {
    return WhenAll(std::vector<Observable<T>>(sources));
}
inline Observable<Unit> WhenAll(std::initializer_list<Observable<Unit>> sources) {
    return WhenAll(std::vector<Observable<Unit>>(sources));
}

}  // namespace Engine::Rx

#include "engine/rx/ConnectableObservable.h"
#include "engine/rx/ObserveOnMainThread.h"
