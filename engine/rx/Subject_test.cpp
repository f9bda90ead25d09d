/*
 * Exercises the subject types through the streams they hand out: what an observer receives when it
 * joins early, during a delivery, after the end, or once the subject is gone. Tests push events
 * into a subject and compare what a Recorder or a local log collected. A Recorder's callbacks
 * point back at the Recorder itself, so it has to stay in place while its subscription can still
 * deliver.
 */
#include "engine/rx/Subject.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rx/AsyncSubject.h"
#include "engine/rx/BehaviorSubject.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/ReactiveProperty.h"
#include "engine/rx/Rx.h"
#include "engine/rx/TestRecorder.h"

namespace Engine::Rx {
namespace {

using Testing::Recorder;

class SubjectTest : public ::testing::Test {
protected:
    void SetUp() override { Testing::ResetWorld(); }
};

TEST_F(SubjectTest, LateObserversOfAnEndedSubjectGetTheEndAtOnce) {
    Subject<int> done;
    done.OnCompleted();
    // A value pushed after the end must be dropped: the observer below records no value and one
    // completion.
    done.OnNext(1);
    Recorder<int> r;
    r.Watch(done.AsObservable());
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.completed, 1);
    EXPECT_TRUE(done.IsCompleted());

    Subject<int> failed;
    failed.OnError(std::make_exception_ptr(std::runtime_error("e")));
    Recorder<int> f;
    f.Watch(failed.AsObservable());
    EXPECT_EQ(f.errors, std::vector<std::string>{"e"});
}

TEST_F(SubjectTest, HandlerMayDisposeItselfAndALaterObserver) {
    Subject<int> s;
    std::vector<std::string> log;
    DisposablePtr first;
    DisposablePtr second;
    // The handler uses both disposables by reference while they are still empty here. That works
    // because it first runs at OnNext, after both assignments.
    first = s.AsObservable().Subscribe([&](int v) {
        log.push_back("first" + std::to_string(v));
        first->Dispose();
        second->Dispose();
    });
    second = s.AsObservable().Subscribe([&](int v) { log.push_back("second" + std::to_string(v)); });
    auto third = s.AsObservable().Subscribe([&](int v) { log.push_back("third" + std::to_string(v)); });
    s.OnNext(1);
    s.OnNext(2);
    // Value 1 reaches first, which removes itself and second before second has had its turn; third
    // still gets 1, and then 2 alone.
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "third1", "third2"}));
}

TEST_F(SubjectTest, ObserverAddedDuringDeliveryGetsTheNextValue) {
    Subject<int> s;
    Recorder<int> late;
    CompositeDisposable subs;
    // First() ends the outer subscription after value 1. Without it, value 2 would run the handler
    // again and attach the recorder a second time.
    s.AsObservable().First().Subscribe([&](int) { late.Watch(s.AsObservable())->AddTo(subs); });
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(late.values, std::vector<int>{2});
}

TEST_F(SubjectTest, DestroyedDuringItsOwnDeliveryFinishesSafely) {
    auto owner = std::make_unique<Subject<int>>();
    auto stream = owner->AsObservable();
    int calls = 0;
    stream.Subscribe([&](int) {
        ++calls;
        owner.reset();
    });
    stream.Subscribe([&](int) { ++calls; });
    owner->OnNext(1);
    // The second observer is still served although the first one destroyed the subject in the
    // middle of OnNext.
    EXPECT_EQ(calls, 2);
    // The stream of a destroyed subject never emits.
    Recorder<int> r;
    r.Watch(stream);
    EXPECT_FALSE(r.Ended());
}

TEST_F(SubjectTest, BehaviorSubjectGivesTheCurrentValueOnSubscribe) {
    BehaviorSubject<int> b(5);
    Recorder<int> r;
    r.Watch(b.AsObservable());
    b.OnNext(6);
    EXPECT_EQ(r.values, (std::vector<int>{5, 6}));
    EXPECT_EQ(b.Value(), 6);
    b.OnCompleted();
    Recorder<int> late;
    // Once completed, the subject no longer replays its value 6; a late observer gets just the
    // end.
    late.Watch(b.AsObservable());
    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.completed, 1);
}

TEST_F(SubjectTest, FirstOfABehaviorSubjectEndsInsideSubscribe) {
    BehaviorSubject<int> b(5);
    Recorder<int> r;
    r.Watch(b.AsObservable().First());
    EXPECT_EQ(r.values, std::vector<int>{5});
    EXPECT_EQ(r.completed, 1);
    // First() finishes before Subscribe has returned, so the source subscription must be released
    // even though it ended that early.
    EXPECT_FALSE(b.HasObservers());
}

TEST_F(SubjectTest, AsyncSubjectPublishesOnlyTheLastValue) {
    AsyncSubject<int> a;
    Recorder<int> early;
    early.Watch(a.AsObservable());
    a.OnNext(1);
    a.OnNext(2);
    EXPECT_TRUE(early.values.empty());
    // Completion is what publishes: 2 goes out followed by the end, and 1 is never seen. Later
    // observers get the same pair.
    a.OnCompleted();
    EXPECT_EQ(early.values, std::vector<int>{2});
    EXPECT_EQ(early.completed, 1);
    Recorder<int> late;
    late.Watch(a.AsObservable());
    EXPECT_EQ(late.values, std::vector<int>{2});
    EXPECT_EQ(late.completed, 1);

    AsyncSubject<int> empty;
    empty.OnCompleted();
    Recorder<int> none;
    none.Watch(empty.AsObservable());
    EXPECT_TRUE(none.values.empty());
    EXPECT_EQ(none.completed, 1);
}

TEST_F(SubjectTest, ReactivePropertyNotifiesChangesOnly) {
    ReactiveProperty<int> p(1);
    Recorder<int> r;
    r.Watch(p.AsObservable());
    p.SetValue(1);
    p.SetValue(2);
    p.SetValue(2);
    p.SetValueAndForceNotify(2);
    // Subscribing gives 1, setting 1 again is silent, the first 2 is a change, the second 2 is
    // silent, and the forced 2 goes out although it is equal.
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(p.Value(), 2);
}

TEST_F(SubjectTest, HasObserversFollowsSubscriptions) {
    Subject<Unit> s;
    EXPECT_FALSE(s.HasObservers());
    auto sub = s.AsObservable().Subscribe();
    EXPECT_TRUE(s.HasObservers());
    sub->Dispose();
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(SubjectTest, ASubjectCanFeedFromAStream) {
    Subject<int> relay;
    Recorder<int> r;
    r.Watch(relay.AsObservable());
    // The relay passes on the completion as well as the value, so feeding it from a finite stream
    // also ends it.
    Return(3).Subscribe(relay.AsObserver());
    EXPECT_EQ(r.values, std::vector<int>{3});
    EXPECT_EQ(r.completed, 1);
}

}  // namespace
}  // namespace Engine::Rx
