/*
 * Each stream transformation here is an observer that takes a source's events, applies one rule
 * and calls the next observer, so a value travels down a chain of nested OnNext calls.
 * Single-source operators mostly build on Node, which latches `done` at the first terminal event.
 * Operators with several sources use small inner observers that forward into one shared state,
 * usually derived from SharedSink. Predicates, selectors and handlers run through TryInvoke, and
 * what they throw becomes the stream's error. State is updated before the downstream is called,
 * because a handler may send another event into the same node. Nothing locks, so events must
 * arrive one at a time.
 */
#pragma once
// Observer nodes behind the operators of Observable<T>. Internal: include Observable.h instead.
// Each node is owned by its source and owns its downstream; subscription handles point back
// weakly, so ending a subscription never destroys a node that is still running.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/Time.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/IObserver.h"
#include "engine/rx/LambdaObserver.h"
#include "engine/rx/SequenceEmptyError.h"
#include "engine/rx/SerialDisposable.h"
#include "engine/rx/Unit.h"

namespace Engine::Rx {
// Only the name is needed here: CatchNode and SelectManyOuter use Observable as a complete type
// inside template members, so its definition must be visible by the time those are instantiated.
template <typename T>
class Observable;
}

namespace Engine::Rx::Detail {

// Runs user code (a predicate, selector or handler) and hands back what it threw, null when it
// returned: the caller ends its stream with it. The downstream's own exceptions are not caught,
// so call the downstream outside `f`.
template <typename F>
std::exception_ptr TryInvoke(F&& f) {
    try {
        std::forward<F>(f)();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// The end of a stream fed by several sources (merge, zip, when-all, take-until): the first error
// or the finish ends every subscription and goes downstream once.
template <typename Down>
struct SharedSink {
    // Derived states inherit or call this constructor. The sink owns the downstream, and the inner
    // observers share ownership of the sink.
    explicit SharedSink(ObserverPtr<Down> d) : down(std::move(d)) {}
    ObserverPtr<Down> down;
    std::shared_ptr<CompositeDisposable> subscriptions = std::make_shared<CompositeDisposable>();
    // Shared by all sources: once one of them ends the stream, events still arriving from the
    // others are dropped.
    bool done = false;

    void Error(std::exception_ptr error) {
        if (done) return;
        // Set before Dispose and the downstream call, since either can lead back here. The sources
        // are unsubscribed first, so the downstream hears of the end when its inputs are already
        // cut off.
        done = true;
        subscriptions->Dispose();
        down->OnError(error);
    }
    void Finish() {
        if (done) return;
        done = true;
        subscriptions->Dispose();
        down->OnCompleted();
    }
};

// Passes each terminal event on once; derived nodes shape OnNext.
template <typename In, typename Out>
class Node : public IObserver<In> {
public:
    // Takes the next observer in the chain. Derived nodes add their own settings and read `down`
    // and `done` through `this->`, because the base class depends on template parameters.
    explicit Node(ObserverPtr<Out> downstream) : down(std::move(downstream)) {}
    void OnError(std::exception_ptr error) override { Fail(error); }
    void OnCompleted() override {
        if (done) return;
        done = true;
        down->OnCompleted();
    }

protected:
    // The way out for errors raised inside a node as well as those received from the source. After
    // the first terminal event it does nothing, so callers need not check `done` first.
    void Fail(std::exception_ptr error) {
        if (done) return;
        done = true;
        down->OnError(error);
    }
    ObserverPtr<Out> down;
    bool done = false;
};

// Adds only the `done` guard. CatchNode wraps its downstream in one of these for the fallback
// stream, which needs a fresh flag because CatchNode's own is already set by then.
template <typename T>
class ForwardNode final : public Node<T, T> {
public:
    using Node<T, T>::Node;
    void OnNext(const T& value) override {
        if (!this->done) this->down->OnNext(value);
    }
};

template <typename T, typename P>
class WhereNode final : public Node<T, T> {
public:
    WhereNode(ObserverPtr<T> d, P p) : Node<T, T>(std::move(d)), predicate(std::move(p)) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        bool pass = false;
        // The verdict is carried out through `pass`, so the downstream call can stay outside
        // TryInvoke. Otherwise an exception from a later handler would be taken for a failure of
        // the predicate.
        if (auto error = TryInvoke([&] { pass = static_cast<bool>(predicate(value)); }))
            return this->Fail(error);
        if (pass) this->down->OnNext(value);
    }

private:
    P predicate;
};

template <typename T, typename U, typename F>
class SelectNode final : public Node<T, U> {
public:
    SelectNode(ObserverPtr<U> d, F f) : Node<T, U>(std::move(d)), selector(std::move(f)) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        // The result lives on the stack; the selector's own exceptions end the stream, the
        // downstream's are not ours to catch.
        std::optional<U> result;
        // `emplace` builds the value in place, so U needs no default constructor. If the selector
        // throws, `result` stays empty and is never read.
        if (auto error = TryInvoke([&] { result.emplace(selector(value)); })) return this->Fail(error);
        this->down->OnNext(*result);
    }

private:
    F selector;
};

// A predicate that accepts a value of any type. The call operator is the template, not the struct,
// so the same type fits WhereNode or FirstNode whatever T is.
struct AnyValue {
    template <typename X>
    bool operator()(const X&) const {
        return true;
    }
};

template <typename T, typename P>
class FirstNode final : public Node<T, T> {
public:
    FirstNode(ObserverPtr<T> d, P p) : Node<T, T>(std::move(d)), predicate(std::move(p)) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        bool hit = false;
        if (auto error = TryInvoke([&] { hit = static_cast<bool>(predicate(value)); }))
            return this->Fail(error);
        if (!hit) return;
        // Set before the value goes out: a source that emits again from inside this OnNext, or
        // completes afterwards, finds the node finished and cannot cause a second value or an
        // empty-sequence error.
        this->done = true;
        this->down->OnNext(value);
        this->down->OnCompleted();
    }
    // Completion is a failure here, because it means no value has matched. After a match `done` is
    // set and Fail does nothing, so the usual completion of the source is ignored.
    void OnCompleted() override { this->Fail(std::make_exception_ptr(SequenceEmptyError())); }

private:
    P predicate;
};

// Passes `n` values and completes together with the last one, without waiting for the source to
// end. Needs `n` of at least 1, since the count is tested after being lowered.
template <typename T>
class TakeNode final : public Node<T, T> {
public:
    TakeNode(ObserverPtr<T> d, int64_t n) : Node<T, T>(std::move(d)), remaining(n) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        // With n = 2 the first value lowers the count to 1 and passes; the second lowers it to 0,
        // passes, and is followed by completion. `done` is set before that last value goes out, so
        // a nested event cannot slip in between the two.
        const bool last = --remaining == 0;
        if (last) this->done = true;
        this->down->OnNext(value);
        if (last) this->down->OnCompleted();
    }

private:
    int64_t remaining;
};

template <typename T>
class SkipNode final : public Node<T, T> {
public:
    SkipNode(ObserverPtr<T> d, int64_t n) : Node<T, T>(std::move(d)), remaining(n) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        // With n = 2 the first two values only lower the count and the third is the first to pass.
        // Zero or a negative count skips nothing. Errors and completion are not held back by the
        // count.
        if (remaining > 0) {
            --remaining;
            return;
        }
        this->down->OnNext(value);
    }

private:
    int64_t remaining;
};

// Runs side-effect handlers ahead of the downstream. A handler type of NoHandler is removed at
// compile time, so an absent handler costs no call.
template <typename T, typename N, typename E, typename C>
class DoNode final : public Node<T, T> {
public:
    DoNode(ObserverPtr<T> d, N n, E e, C c)
        : Node<T, T>(std::move(d)), onNext(std::move(n)), onError(std::move(e)), onCompleted(std::move(c)) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        if constexpr (!std::is_same_v<N, NoHandler>) {
            auto error = TryInvoke([&] {
                // The handler may take the value or no argument at all; the form that accepts the
                // value wins if both would compile.
                if constexpr (std::is_invocable_v<N&, const T&>) {
                    onNext(value);
                } else {
                    onNext();
                }
            });
            // The value that made the handler throw is not passed on. The error goes straight
            // downstream and does not visit this node's own `onError` handler.
            if (error) return this->Fail(error);
        }
        this->down->OnNext(value);
    }
    void OnError(std::exception_ptr error) override {
        if (this->done) return;
        if constexpr (!std::is_same_v<E, NoHandler>) {
            // An exception thrown by the error handler replaces the original error, so the
            // downstream still receives exactly one.
            if (auto thrown = TryInvoke([&] { onError(error); })) error = thrown;
        }
        this->Fail(error);
    }
    void OnCompleted() override {
        if (this->done) return;
        if constexpr (!std::is_same_v<C, NoHandler>) {
            // A throwing completion handler turns the completion into an error. `done` is still
            // false at this point, which is what lets Fail deliver it.
            if (auto error = TryInvoke([&] { onCompleted(); })) return this->Fail(error);
        }
        Node<T, T>::OnCompleted();
    }

private:
    N onNext;
    E onError;
    C onCompleted;
};

// Holds the action apart from the node behind a shared pointer, so that several owners can trigger
// it and it still runs once.
template <typename F>
struct FinallyState {
    explicit FinallyState(F f) : action(std::move(f)) {}
    void Run() {
        if (ran) return;
        // Set before the call, so the action does not run again if it leads back to Run, or if it
        // throws and Run is called later.
        ran = true;
        action();
    }
    F action;
    bool ran = false;
};

template <typename T, typename F>
class FinallyNode final : public Node<T, T> {
public:
    FinallyNode(ObserverPtr<T> d, std::shared_ptr<FinallyState<F>> s)
        : Node<T, T>(std::move(d)), state(std::move(s)) {}
    void OnNext(const T& value) override {
        if (!this->done) this->down->OnNext(value);
    }
    void OnError(std::exception_ptr error) override {
        if (this->done) return;
        // The downstream sees the terminal event first and the action runs after it. The check
        // above keeps a repeated terminal event from getting this far.
        this->Fail(error);
        state->Run();
    }
    void OnCompleted() override {
        if (this->done) return;
        Node<T, T>::OnCompleted();
        state->Run();
    }

private:
    std::shared_ptr<FinallyState<F>> state;
};

template <typename T, typename H>
class CatchNode final : public Node<T, T> {
public:
    CatchNode(ObserverPtr<T> d, H h, std::shared_ptr<SerialDisposable> s)
        : Node<T, T>(std::move(d)), handler(std::move(h)), serial(std::move(s)) {}
    void OnNext(const T& value) override {
        if (!this->done) this->down->OnNext(value);
    }
    void OnError(std::exception_ptr error) override {
        if (this->done) return;
        // The node is finished from here on: late events of the failed source are dropped, while
        // the fallback talks to `down` through its own ForwardNode. If the handler itself throws,
        // that error goes to `down` directly, because Fail would now ignore it.
        this->done = true;
        std::optional<Observable<T>> fallback;
        if (auto thrown = TryInvoke([&] { fallback.emplace(handler(error)); }))
            return this->down->OnError(thrown);
        // Replacing the serial's content ends the failed source's subscription.
        serial->Set(fallback->SubscribeRaw(std::make_shared<ForwardNode<T>>(this->down)));
    }

private:
    H handler;
    std::shared_ptr<SerialDisposable> serial;
};

// Drops a value equal to the one just before it, not every repeat: 1, 1, 2, 1 comes out as 1, 2,
// 1. The first value passes because `last` is still empty. T needs `==`.
template <typename T>
class DistinctNode final : public Node<T, T> {
public:
    using Node<T, T>::Node;
    void OnNext(const T& value) override {
        if (this->done) return;
        if (last && *last == value) return;
        last = value;
        this->down->OnNext(value);
    }

private:
    std::optional<T> last;
};

// Accepts a value, then drops values until `frames` more frames have begun (Time::frameCount).
template <typename T>
class ThrottleFirstFrameNode final : public Node<T, T> {
public:
    ThrottleFirstFrameNode(ObserverPtr<T> d, int n) : Node<T, T>(std::move(d)), frames(n) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        const int64_t now = Time::frameCount();
        // With frames = 2 and a value accepted in frame 10, values in frames 10, 11 and 12 are
        // dropped and one in frame 13 passes. With frames = 0 one value per frame gets through.
        // Dropped values do not extend the wait.
        if (accepted && now <= acceptedFrame + frames) return;
        accepted = true;
        acceptedFrame = now;
        this->down->OnNext(value);
    }

private:
    int64_t frames;
    int64_t acceptedFrame = 0;
    bool accepted = false;
};

// Accepts a value, then drops values for `seconds` of game time (scaled or unscaled).
template <typename T>
class ThrottleFirstNode final : public Node<T, T> {
public:
    ThrottleFirstNode(ObserverPtr<T> d, double s, bool u)
        : Node<T, T>(std::move(d)), seconds(s), unscaled(u) {}
    void OnNext(const T& value) override {
        if (this->done) return;
        const double now = unscaled ? Time::unscaledTime() : Time::time();
        // With seconds = 0.5 and a value accepted at 10.0, one at 10.25 is dropped and one at 10.5
        // passes, as the comparison is strict.
        if (accepted && now - acceptedAt < seconds) return;
        accepted = true;
        acceptedAt = now;
        this->down->OnNext(value);
    }

private:
    double seconds;
    bool unscaled;
    double acceptedAt = 0;
    // Tells "nothing accepted yet" apart from "accepted at time 0"; without it, values arriving
    // within the first `seconds` of the clock would be dropped.
    bool accepted = false;
};

// Shared by every source of a Merge or SelectMany: completes once all of them have.
template <typename T>
struct MergeState : SharedSink<T> {
    using SharedSink<T>::SharedSink;
    // Sources still running. It must count a source before that source can complete, or the stream
    // ends too early.
    int64_t active = 0;

    void Next(const T& value) {
        if (!this->done) this->down->OnNext(value);
    }
    void Completed() {
        // The order matters: once the stream is done the count is no longer touched. Reaching zero
        // means every counted source has ended by itself, so unlike Finish this path disposes
        // nothing.
        if (this->done || --active > 0) return;
        this->done = true;
        this->down->OnCompleted();
    }
};

template <typename T>
class MergeInner final : public IObserver<T> {
public:
    explicit MergeInner(std::shared_ptr<MergeState<T>> s) : state(std::move(s)) {}
    void OnNext(const T& value) override { state->Next(value); }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    void OnCompleted() override { state->Completed(); }

private:
    std::shared_ptr<MergeState<T>> state;
};

template <typename T, typename U, typename F>
class SelectManyOuter final : public IObserver<T> {
public:
    SelectManyOuter(std::shared_ptr<MergeState<U>> s, F f) : state(std::move(s)), selector(std::move(f)) {}
    void OnNext(const T& value) override {
        if (state->done) return;
        std::optional<Observable<U>> inner;
        if (auto error = TryInvoke([&] { inner.emplace(selector(value)); })) return state->Error(error);
        // Counted before subscribing, because the inner stream may complete during SubscribeRaw.
        // With only the outer source counted, `active` goes 1 to 2 and back to 1; counting
        // afterwards would let it touch 0 and complete the merged stream while the outer source
        // still runs.
        ++state->active;
        state->subscriptions->Add(inner->SubscribeRaw(std::make_shared<MergeInner<U>>(state)));
    }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    // The outer source takes up one count like any inner stream, so the result completes only
    // after the outer source and all inner streams have ended.
    void OnCompleted() override { state->Completed(); }

private:
    std::shared_ptr<MergeState<U>> state;
    F selector;
};

// Zip of same-typed sources: the i-th values of all of them, as one vector.
template <typename T>
struct ZipState : SharedSink<std::vector<T>> {
    ZipState(ObserverPtr<std::vector<T>> d, size_t n)
        : SharedSink<std::vector<T>>(std::move(d)), queues(n), completed(n, false) {}
    // One queue per source, holding values that wait for partners. Between calls at least one
    // queue is empty, so a new value can complete one row at most.
    std::vector<std::deque<T>> queues;
    std::vector<bool> completed;

    void Next(size_t i, const T& value) {
        if (this->done) return;
        queues[i].push_back(value);
        for (auto& q : queues) {
            if (q.empty()) return;
        }
        std::vector<T> row;
        row.reserve(queues.size());
        for (auto& q : queues) {
            // The row is taken out of the queues before it is delivered, so a value sent from
            // inside the downstream's OnNext sees the queues already advanced.
            row.push_back(std::move(q.front()));
            q.pop_front();
        }
        this->down->OnNext(row);
        for (size_t j = 0; j < queues.size(); ++j) {
            // A completed source with nothing left can never fill another row, so the stream ends
            // now. If source 0 sends 1 and 2 and completes, and source 1 sends 10 and then 20, the
            // end comes right after the row 2, 20.
            if (completed[j] && queues[j].empty()) return this->Finish();
        }
    }
    void Completed(size_t i) {
        if (this->done) return;
        completed[i] = true;
        // Values still queued can yet be paired, so completion waits for them. With an empty queue
        // no further row is possible, and leftovers of the other sources are discarded.
        if (queues[i].empty()) this->Finish();
    }
};

template <typename T>
class ZipInner final : public IObserver<T> {
public:
    ZipInner(std::shared_ptr<ZipState<T>> s, size_t i) : state(std::move(s)), index(i) {}
    void OnNext(const T& value) override { state->Next(index, value); }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    void OnCompleted() override { state->Completed(index); }

private:
    std::shared_ptr<ZipState<T>> state;
    size_t index;
};

// Zip of two sources through a selector.
template <typename A, typename B, typename R, typename F>
struct Zip2State : SharedSink<R> {
    Zip2State(ObserverPtr<R> d, F f) : SharedSink<R>(std::move(d)), selector(std::move(f)) {}
    F selector;
    std::deque<A> left;
    std::deque<B> right;
    bool leftCompleted = false;
    bool rightCompleted = false;

    template <size_t I, typename V>
    void Next(const V& value) {
        if (this->done) return;
        if constexpr (I == 0) {
            left.push_back(value);
        } else {
            right.push_back(value);
        }
        if (left.empty() || right.empty()) return;
        std::optional<R> result;
        // The selector reads both fronts in place and they are popped only afterwards. Popping
        // still comes before the delivery, or a nested value would pair the same two again.
        if (auto error = TryInvoke([&] { result.emplace(selector(left.front(), right.front())); }))
            return this->Error(error);
        left.pop_front();
        right.pop_front();
        this->down->OnNext(*result);
        if ((leftCompleted && left.empty()) || (rightCompleted && right.empty())) this->Finish();
    }
    template <size_t I>
    void Completed() {
        if (this->done) return;
        if constexpr (I == 0) {
            leftCompleted = true;
            if (left.empty()) this->Finish();
        } else {
            rightCompleted = true;
            if (right.empty()) this->Finish();
        }
    }
};

// Feeds one side of Zip2State. `I` picks the side at compile time: 0 is the left queue, anything
// else the right.
template <typename S, size_t I, typename V>
class Zip2Inner final : public IObserver<V> {
public:
    explicit Zip2Inner(std::shared_ptr<S> s) : state(std::move(s)) {}
    void OnNext(const V& value) override { state->template Next<I>(value); }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    void OnCompleted() override { state->template Completed<I>(); }

private:
    std::shared_ptr<S> state;
};

// WhenAll: the last value of every source once all have completed.
template <typename T>
struct WhenAllState : SharedSink<std::vector<T>> {
    WhenAllState(ObserverPtr<std::vector<T>> d, size_t n)
        : SharedSink<std::vector<T>>(std::move(d)), last(n), remaining(n) {}
    // The latest value of each source, overwritten by every new one; empty until the source has
    // sent something.
    std::vector<std::optional<T>> last;
    size_t remaining;

    void Next(size_t i, const T& value) {
        if (!this->done) last[i] = value;
    }
    void Completed() {
        // With three sources the count goes 3, 2, 1, 0 and only the last completion gets past this
        // line.
        if (this->done || --remaining > 0) return;
        this->done = true;
        // A source that ended without a value leaves no complete row: the result is empty.
        bool full = true;
        for (auto& v : last) full = full && v.has_value();
        if (full) {
            std::vector<T> row;
            row.reserve(last.size());
            // Moving the values out is fine because `done` is already set, so Next and Completed
            // no longer touch `last`.
            for (auto& v : last) row.push_back(std::move(*v));
            this->down->OnNext(row);
        }
        this->down->OnCompleted();
    }
};

template <typename T>
class WhenAllInner final : public IObserver<T> {
public:
    WhenAllInner(std::shared_ptr<WhenAllState<T>> s, size_t i) : state(std::move(s)), index(i) {}
    void OnNext(const T& value) override { state->Next(index, value); }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    void OnCompleted() override { state->Completed(); }

private:
    std::shared_ptr<WhenAllState<T>> state;
    size_t index;
};

// Turns completion into one Unit followed by completion; values are ignored.
class CompletionSignal final : public IObserver<Unit> {
public:
    explicit CompletionSignal(ObserverPtr<Unit> d) : down(std::move(d)) {}
    void OnNext(const Unit&) override {}
    // Keeps no flag of its own and relies on its source to send a single terminal event.
    void OnError(std::exception_ptr error) override { down->OnError(error); }
    void OnCompleted() override {
        down->OnNext(Unit{});
        down->OnCompleted();
    }

private:
    ObserverPtr<Unit> down;
};

// Subscribes to `other` and completes the main stream at its first value (or completion).
template <typename T>
using TakeUntilState = SharedSink<T>;

template <typename T>
class TakeUntilMain final : public IObserver<T> {
public:
    explicit TakeUntilMain(std::shared_ptr<TakeUntilState<T>> s) : state(std::move(s)) {}
    void OnNext(const T& value) override {
        if (!state->done) state->down->OnNext(value);
    }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    // Finish also drops the subscription to the trigger, so it cannot fire into a stream that has
    // ended.
    void OnCompleted() override { state->Finish(); }

private:
    std::shared_ptr<TakeUntilState<T>> state;
};

template <typename T, typename O>
class TakeUntilOther final : public IObserver<O> {
public:
    explicit TakeUntilOther(std::shared_ptr<TakeUntilState<T>> s) : state(std::move(s)) {}
    // The value itself does not matter. Later ones find the shared state done and do nothing.
    void OnNext(const O&) override { state->Finish(); }
    void OnError(std::exception_ptr error) override { state->Error(error); }
    // A trigger that ends without firing leaves the main stream running.
    void OnCompleted() override {}

private:
    std::shared_ptr<TakeUntilState<T>> state;
};

// Guards a Create source: keeps the observer grammar and ends the user's resource once.
template <typename T>
class CreateNode final : public IObserver<T> {
public:
    explicit CreateNode(ObserverPtr<T> d) : down(std::move(d)) {}
    void OnNext(const T& value) override {
        if (!stopped) down->OnNext(value);
    }
    void OnError(std::exception_ptr error) override {
        if (stopped) return;
        stopped = true;
        down->OnError(error);
        // Released after the downstream has been told. `resource` may still be null here if the
        // stream ended before SetResource was called; SetResource then handles it.
        ReleaseResource();
    }
    void OnCompleted() override {
        if (stopped) return;
        stopped = true;
        down->OnCompleted();
        ReleaseResource();
    }
    void SetResource(DisposablePtr r) {
        // A source may finish, or be stopped, before its resource is handed over. The resource is
        // then disposed at once instead of stored, since no later event would release it.
        if (stopped) {
            if (r) r->Dispose();
            return;
        }
        resource = std::move(r);
    }
    // Ends the stream from the subscriber's side: the downstream gets no terminal event, and later
    // values are dropped. Calling it again is harmless, because the resource is already gone.
    void Stop() {
        stopped = true;
        ReleaseResource();
    }

private:
    void ReleaseResource() {
        // Moved to a local first, so that a Dispose leading back into this node finds no resource
        // and cannot dispose it twice.
        DisposablePtr r = std::move(resource);
        resource = nullptr;
        if (r) r->Dispose();
    }
    ObserverPtr<T> down;
    DisposablePtr resource;
    bool stopped = false;
};

// The subscriber's handle to a CreateNode. It holds the node weakly, so keeping the handle does
// not keep the node alive, and disposing it after the node is gone does nothing.
template <typename T>
class CreateSubscription final : public IDisposable {
public:
    explicit CreateSubscription(std::weak_ptr<CreateNode<T>> n) : node(std::move(n)) {}
    void Dispose() override {
        // The locked pointer keeps the node alive until Stop returns, even if disposing the
        // resource drops its other owners.
        if (auto n = node.lock()) n->Stop();
        node.reset();
    }

private:
    std::weak_ptr<CreateNode<T>> node;
};

}  // namespace Engine::Rx::Detail
