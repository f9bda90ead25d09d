#pragma once
#include <memory>
#include <utility>

#include "engine/rx/Observable.h"
#include "engine/rx/SubjectCore.h"

namespace Engine::Rx {

// A stream whose one source subscription is started by Connect and shared by every subscriber
// through a subject (Publish: a plain subject; PublishLast: publish-last). Once that subject has
// ended, the source is never subscribed again: late subscribers get the replay (PublishLast: the
// last value and completion; Publish: completion). Main thread only.
template <typename T>
class ConnectableObservable {
public:
    ConnectableObservable(Observable<T> source, Detail::SubjectKind kind)
        : state(std::make_shared<State>(std::move(source), kind)) {}

    // Starts the source subscription if it is not running; disposing the result stops it.
    DisposablePtr Connect() const {
        auto s = state;
        s->Connect();
        return Disposable::Create([s] { s->Disconnect(); });
    }

    // Connects at the first subscriber and disconnects when the last one leaves.
    Observable<T> RefCount() const {
        auto s = state;
        return Observable<T>([s](const ObserverPtr<T>& observer) -> DisposablePtr {
            if (s->subject->IsTerminated()) return s->subject->Subscribe(observer);
            DisposablePtr inner = s->subject->Subscribe(observer);
            ++s->refCount;
            if (s->refCount == 1) s->Connect();
            return Disposable::Create([s, inner] {
                inner->Dispose();
                if (--s->refCount == 0) s->Disconnect();
            });
        });
    }

    // Subscribes to the shared subject only (call Connect to start the source).
    Observable<T> AsObservable() const {
        auto s = state;
        return Observable<T>([s](const ObserverPtr<T>& observer) { return s->subject->Subscribe(observer); });
    }

private:
    struct State {
        State(Observable<T> src, Detail::SubjectKind kind)
            : source(std::move(src)), subject(std::make_shared<Detail::SubjectCore<T>>(kind)) {}
        void Connect() {
            if (connection || connecting || subject->IsTerminated()) return;
            // A source that ends inside Subscribe must not leave a stale connection behind.
            connecting = true;
            DisposablePtr c = source.SubscribeRaw(subject);
            connecting = false;
            if (subject->IsTerminated()) {
                c->Dispose();
                return;
            }
            connection = std::move(c);
        }
        void Disconnect() {
            DisposablePtr c = std::move(connection);
            connection = nullptr;
            if (c) c->Dispose();
        }
        Observable<T> source;
        std::shared_ptr<Detail::SubjectCore<T>> subject;
        DisposablePtr connection;
        int refCount = 0;
        bool connecting = false;
    };
    std::shared_ptr<State> state;
};

template <typename T>
ConnectableObservable<T> Observable<T>::Publish() const {
    return ConnectableObservable<T>(*this, Detail::SubjectKind::Plain);
}
template <typename T>
ConnectableObservable<T> Observable<T>::PublishLast() const {
    return ConnectableObservable<T>(*this, Detail::SubjectKind::Async);
}
template <typename T>
Observable<T> Observable<T>::Share() const {
    return Publish().RefCount();
}
template <typename T>
Observable<T> Observable<T>::PublishLastRefCount() const {
    return PublishLast().RefCount();
}

}  // namespace Engine::Rx
