/*
 * Exercises the stream operators by pushing events through subjects by hand and comparing what a
 * Recorder collected: values, error messages and the number of completions. Events are pushed from
 * the test body, so each expectation describes the state directly after the pushes above it.
 * HasObservers on a subject shows whether an operator has let go of its source. CountingSource
 * serves the sharing tests, where the number of subscriptions matters more than the values.
 */
#include "engine/rx/Observable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/rx/Subject.h"
#include "engine/rx/TestRecorder.h"

namespace Engine::Rx {
namespace {

using Testing::Recorder;

class ObservableTest : public ::testing::Test {
protected:
    // Runs before each test. The log test expects an absolute error count of 1, so a count carried
    // over from an earlier test would make it fail.
    void SetUp() override { Testing::ResetWorld(); }
};

// A cold source that counts its subscriptions and the ends of them.
struct CountingSource {
    // Goes up when the Create callback runs, so once per subscription and not once per call of
    // Stream().
    int subscribed = 0;
    // Goes up when a subscription's resource is released, so subscribed minus disposed is the
    // number of subscriptions still open.
    int disposed = 0;
    Subject<int> feed;
    Observable<int> Stream() {
        // The callback captures this, so the source has to outlive its streams and their handles.
        // The tests declare it first for that reason: locals are destroyed in reverse order.
        return Create<int>([this](const ObserverPtr<int>& o) {
            ++subscribed;
            auto inner = feed.AsObservable().Subscribe(o);
            return Disposable::Create([this, inner] {
                ++disposed;
                inner->Dispose();
            });
        });
    }
};

TEST_F(ObservableTest, ReturnEmptyNeverThrow) {
    Recorder<int> r;
    r.Watch(Return(7));
    EXPECT_EQ(r.values, std::vector<int>{7});
    EXPECT_EQ(r.completed, 1);

    Recorder<int> e;
    e.Watch(Empty<int>());
    EXPECT_TRUE(e.values.empty());
    EXPECT_EQ(e.completed, 1);

    Recorder<int> n;
    n.Watch(Never<int>());
    // A default-constructed Observable is expected to act like Never. Both streams feed the same
    // recorder, so one check covers the two.
    n.Watch(Observable<int>());
    EXPECT_FALSE(n.Ended());

    Recorder<int> t;
    t.Watch(Throw<int>(std::runtime_error("boom")));
    EXPECT_EQ(t.errors, std::vector<std::string>{"boom"});
}

TEST_F(ObservableTest, DisposeStopsDeliveryAndIsIdempotent) {
    Subject<int> s;
    Recorder<int> r;
    auto sub = r.Watch(s.AsObservable());
    s.OnNext(1);
    sub->Dispose();
    // The second Dispose must change nothing; the value 2 pushed afterwards must not arrive
    // either.
    sub->Dispose();
    s.OnNext(2);
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(ObservableTest, UnhandledErrorGoesToTheLogNotToTheCaller) {
    Subject<int> s;
    // No error handler is given here, so the error has no subscriber to go to. It must show up as
    // exactly one log entry, and OnError must return normally to the code that raised it.
    s.AsObservable().Subscribe([](int) {});
    EXPECT_NO_THROW(s.OnError(std::make_exception_ptr(std::runtime_error("lost"))));
    EXPECT_EQ(Log::ErrorCount(), 1);
}

TEST_F(ObservableTest, SecondHandlerIsOnErrorOrOnCompletedBySignature) {
    int completed = 0;
    std::string error;
    // A second lambda without parameters is taken as the completion handler, while one that
    // accepts an exception_ptr, as below, is taken as the error handler.
    Return(1).Subscribe([](int) {}, [&] { ++completed; });
    Throw<int>(std::runtime_error("x"))
        .Subscribe([](int) {}, [&](std::exception_ptr e) { error = UnhandledError::Describe(e); });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(error, "x");
}

TEST_F(ObservableTest, HandlerExceptionEndsTheSubscriptionAndReachesTheCaller) {
    Subject<int> s;
    int calls = 0;
    s.AsObservable().Subscribe([&](int) {
        ++calls;
        throw std::runtime_error("handler");
    });
    // An exception from the subscriber's own handler is not turned into OnError: it travels up
    // through OnNext to whoever pushed the value. The subscription is over afterwards, so pushing
    // 2 leaves calls at 1.
    EXPECT_THROW(s.OnNext(1), std::runtime_error);
    s.OnNext(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(ObservableTest, WhereSelectChain) {
    Subject<int> s;
    Recorder<std::string> r;
    // Of 1 to 5 only 2 and 4 pass the filter, and the selector turns them into "20" and "40".
    r.Watch(s.AsObservable().Where([](int v) { return v % 2 == 0; }).Select([](int v) {
        return std::to_string(v * 10);
    }));
    for (int i = 1; i <= 5; ++i) s.OnNext(i);
    s.OnCompleted();
    EXPECT_EQ(r.values, (std::vector<std::string>{"20", "40"}));
    EXPECT_EQ(r.completed, 1);
}

TEST_F(ObservableTest, ThrowingPredicateOrSelectorBecomesTheError) {
    Subject<int> s;
    Recorder<int> where;
    Recorder<int> select;
    where.Watch(s.AsObservable().Where([](int v) -> bool {
        // Lets 1 through and throws at 2. Unlike a throwing subscriber, a throwing operator
        // callback is delivered downstream as the stream's error, so OnNext(2) returns normally
        // and 3 is ignored.
        if (v == 2) throw std::runtime_error("pred");
        return true;
    }));
    select.Watch(s.AsObservable().Select([](int v) -> int {
        if (v == 2) throw std::runtime_error("sel");
        return v;
    }));
    s.OnNext(1);
    s.OnNext(2);
    s.OnNext(3);
    EXPECT_EQ(where.values, std::vector<int>{1});
    EXPECT_EQ(where.errors, std::vector<std::string>{"pred"});
    EXPECT_EQ(select.values, std::vector<int>{1});
    EXPECT_EQ(select.errors, std::vector<std::string>{"sel"});
    // The subject itself never ended; both subscriptions are gone because their operators failed.
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(ObservableTest, FirstTakesOneValueAndLetsGoOfTheSource) {
    Subject<int> s;
    Recorder<int> any;
    Recorder<int> big;
    any.Watch(s.AsObservable().First());
    // The plain First ends at 1, while this one passes over 1 and ends at 3. By the time 4 is
    // pushed nobody is listening.
    big.Watch(s.AsObservable().First([](int v) { return v > 2; }));
    s.OnNext(1);
    s.OnNext(3);
    s.OnNext(4);
    EXPECT_EQ(any.values, std::vector<int>{1});
    EXPECT_EQ(big.values, std::vector<int>{3});
    EXPECT_EQ(any.completed + big.completed, 2);
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(ObservableTest, FirstOfAnEmptyStreamIsAnError) {
    Recorder<int> r;
    r.Watch(Empty<int>().First());
    // First promises a value, so a source that ends without one gives an error in place of a
    // completion.
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.completed, 0);
}

TEST_F(ObservableTest, TakeAndSkip) {
    Subject<int> s;
    Recorder<int> take;
    Recorder<int> skip;
    Recorder<int> none;
    take.Watch(s.AsObservable().Take(2));
    skip.Watch(s.AsObservable().Skip(2));
    // Take(0) has to complete without waiting for a value, since no value could ever be the last
    // one.
    none.Watch(s.AsObservable().Take(0));
    for (int i = 1; i <= 4; ++i) s.OnNext(i);
    EXPECT_EQ(take.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(take.completed, 1);
    EXPECT_EQ(skip.values, (std::vector<int>{3, 4}));
    EXPECT_TRUE(none.values.empty());
    EXPECT_EQ(none.completed, 1);
}

TEST_F(ObservableTest, MergeInterleavesAndCompletesAfterAll) {
    Subject<int> a;
    Subject<int> b;
    Recorder<int> r;
    r.Watch(a.AsObservable().Merge(b.AsObservable()));
    a.OnNext(1);
    b.OnNext(2);
    a.OnCompleted();
    b.OnNext(3);
    // One of the two sources is still open, so the end of a alone must not complete the merge.
    EXPECT_EQ(r.completed, 0);
    b.OnCompleted();
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.completed, 1);

    Recorder<int> empty;
    // With no sources there is nothing to wait for, so the merge completes at once.
    empty.Watch(Merge(std::vector<Observable<int>>{}));
    EXPECT_EQ(empty.completed, 1);
}

TEST_F(ObservableTest, MergeErrorEndsTheOtherSources) {
    Subject<int> a;
    Subject<int> b;
    Recorder<int> r;
    r.Watch(Merge({a.AsObservable(), b.AsObservable()}));
    a.OnError(std::make_exception_ptr(std::runtime_error("a failed")));
    EXPECT_EQ(r.errors, std::vector<std::string>{"a failed"});
    // The failure of a must also drop the subscription to b, which is still open.
    EXPECT_FALSE(b.HasObservers());
}

TEST_F(ObservableTest, ZipPairsByIndexAndEndsWhenASideRunsOut) {
    Subject<int> a;
    Subject<std::string> b;
    Recorder<std::string> r;
    r.Watch(a.AsObservable().Zip(b.AsObservable(),
                                 [](int x, const std::string& y) { return y + std::to_string(x); }));
    a.OnNext(1);
    a.OnNext(2);
    // Pairs with the queued 1 and gives "a1"; the 2 stays in the queue.
    b.OnNext("a");
    a.OnCompleted();
    EXPECT_EQ(r.completed, 0);  // 2 still waits for its partner
    // Pairs with the waiting 2. The left side is now both completed and empty, so no further pair
    // is possible and the zip ends although b is still open.
    b.OnNext("b");
    EXPECT_EQ(r.values, (std::vector<std::string>{"a1", "b2"}));
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(b.HasObservers());

    Subject<int> c;
    Recorder<std::vector<int>> rows;
    // Return delivers 1 and completes while it is being subscribed. The 1 must wait in its queue
    // until c supplies 5, after which the row {1, 5} ends the stream.
    rows.Watch(Zip({Return(1), c.AsObservable()}));
    c.OnNext(5);
    EXPECT_EQ(rows.values, (std::vector<std::vector<int>>{{1, 5}}));
    EXPECT_EQ(rows.completed, 1);
}

TEST_F(ObservableTest, WhenAllGivesLastValuesOnceAllHaveCompleted) {
    Subject<int> a;
    Subject<int> b;
    Recorder<std::vector<int>> r;
    r.Watch(WhenAll({a.AsObservable(), b.AsObservable()}));
    a.OnNext(1);
    // Replaces the 1: only the last value of each source is kept, which gives {2, 9}.
    a.OnNext(2);
    a.OnCompleted();
    b.OnNext(9);
    EXPECT_TRUE(r.values.empty());
    b.OnCompleted();
    EXPECT_EQ(r.values, (std::vector<std::vector<int>>{{2, 9}}));
    EXPECT_EQ(r.completed, 1);

    Recorder<std::vector<int>> none;
    none.Watch(WhenAll(std::vector<Observable<int>>{}));
    // No sources means one row with no elements, which is different from no row at all.
    EXPECT_EQ(none.values, (std::vector<std::vector<int>>{{}}));

    Recorder<std::vector<int>> hole;
    // The second source never gives a value, so no full row can be built: the stream completes
    // without emitting.
    hole.Watch(WhenAll({Return(1), Empty<int>()}));
    EXPECT_TRUE(hole.values.empty());
    EXPECT_EQ(hole.completed, 1);
}

TEST_F(ObservableTest, WhenAllOfUnitStreamsSignalsOnce) {
    Subject<Unit> a;
    Recorder<Unit> r;
    // For Unit streams an empty source does not suppress the signal, unlike the int case above.
    // Only completions count, so the OnNext on a below produces nothing.
    r.Watch(WhenAll({a.AsObservable(), Empty<Unit>(), Return(Unit{})}));
    a.OnNext();
    EXPECT_TRUE(r.values.empty());
    a.OnCompleted();
    EXPECT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.completed, 1);
}

TEST_F(ObservableTest, DoRunsBeforeDownstreamAndFinallyRunsOnce) {
    std::vector<std::string> log;
    Subject<int> s;
    auto stream =
        s.AsObservable()
            .Do([&](int v) { log.push_back("do" + std::to_string(v)); }, [&] { log.push_back("do-end"); })
            .Finally([&] { log.push_back("finally"); });
    stream.Subscribe([&](int v) { log.push_back("got" + std::to_string(v)); }, [&] { log.push_back("end"); });
    s.OnNext(1);
    s.OnCompleted();
    // Do runs ahead of the subscriber for values and for the end; the Finally action comes after
    // the subscriber has seen the end.
    EXPECT_EQ(log, (std::vector<std::string>{"do1", "got1", "do-end", "end", "finally"}));

    int finallies = 0;
    Subject<int> t;
    auto sub = t.AsObservable().Finally([&] { ++finallies; }).Subscribe([](int) {});
    // Disposing without a terminal event also runs the action, and the repeated Dispose must not
    // run it again.
    sub->Dispose();
    sub->Dispose();
    EXPECT_EQ(finallies, 1);
}

TEST_F(ObservableTest, CatchContinuesWithTheFallback) {
    Subject<int> s;
    Recorder<int> r;
    r.Watch(s.AsObservable().Catch([](std::exception_ptr) { return Return(99); }));
    s.OnNext(1);
    s.OnError(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_EQ(r.values, (std::vector<int>{1, 99}));
    // The one completion comes from the fallback, since the source itself ended with an error.
    EXPECT_EQ(r.completed, 1);
    EXPECT_TRUE(r.errors.empty());
}

TEST_F(ObservableTest, TypedCatchLetsOtherErrorsThrough) {
    Recorder<int> handled;
    Recorder<int> passed;
    auto fallback = [](const std::invalid_argument&) { return Return(1); };
    handled.Watch(Throw<int>(std::invalid_argument("bad")).Catch<std::invalid_argument>(fallback));
    // A runtime_error is not an invalid_argument, so the fallback is skipped and the original
    // error goes on.
    passed.Watch(Throw<int>(std::runtime_error("other")).Catch<std::invalid_argument>(fallback));
    EXPECT_EQ(handled.values, std::vector<int>{1});
    EXPECT_EQ(passed.errors, std::vector<std::string>{"other"});
}

TEST_F(ObservableTest, DistinctUntilChangedAndAsUnit) {
    Subject<int> s;
    Recorder<int> distinct;
    Recorder<Unit> units;
    distinct.Watch(s.AsObservable().DistinctUntilChanged());
    units.Watch(s.AsObservable().AsUnitObservable());
    for (int v : {1, 1, 2, 2, 1}) s.OnNext(v);
    // Only neighbouring repeats are dropped: the final 1 follows a 2 and passes again.
    EXPECT_EQ(distinct.values, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(units.values.size(), 5u);
}

TEST_F(ObservableTest, SelectManyMergesInnerStreams) {
    Subject<int> outer;
    Subject<std::string> inner;
    Recorder<std::string> r;
    // Captures v by value, so each inner subscription keeps the outer value that opened it.
    r.Watch(outer.AsObservable().SelectMany([&](int v) {
        return inner.AsObservable().Select([v](const std::string& s) { return s + std::to_string(v); });
    }));
    outer.OnNext(1);
    inner.OnNext("a");
    // Opens a second subscription to the same inner subject, so "b" arrives twice, as "b1" and
    // "b2".
    outer.OnNext(2);
    inner.OnNext("b");
    outer.OnCompleted();
    // The outer stream has ended, but two inner subscriptions are still open.
    EXPECT_EQ(r.completed, 0);
    inner.OnCompleted();
    EXPECT_EQ(r.values, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(r.completed, 1);
}

TEST_F(ObservableTest, TakeUntilEndsAtTheTrigger) {
    Subject<int> s;
    Subject<Unit> stop;
    Recorder<int> r;
    r.Watch(s.AsObservable().TakeUntil(stop.AsObservable()));
    s.OnNext(1);
    stop.OnNext();
    s.OnNext(2);
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(s.HasObservers());
    // The end must release both sides, the trigger included.
    EXPECT_FALSE(stop.HasObservers());
}

TEST_F(ObservableTest, CreateKeepsTheGrammarAndEndsItsResource) {
    int released = 0;
    ObserverPtr<int> held;
    auto stream = Create<int>([&](const ObserverPtr<int>& o) {
        // Keeps the observer beyond the end of the stream, so the test can push events that a
        // well-behaved source would not send.
        held = o;
        return Disposable::Create([&] { ++released; });
    });
    Recorder<int> r;
    r.Watch(stream);
    held->OnNext(1);
    held->OnCompleted();
    held->OnNext(2);
    held->OnCompleted();
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.completed, 1);
    // Completion alone released the resource; nobody called Dispose.
    EXPECT_EQ(released, 1);

    // The second subscription puts a new observer into held. Disposing it before any end releases
    // the resource again, and the late 3 must not arrive.
    auto sub = r.Watch(stream);
    sub->Dispose();
    EXPECT_EQ(released, 2);
    held->OnNext(3);
    EXPECT_EQ(r.values, std::vector<int>{1});
}

TEST_F(ObservableTest, ASourceThatThrowsWhileSubscribingFailsTheStream) {
    Recorder<int> r;
    r.Watch(
        Create<int>([](const ObserverPtr<int>&) -> DisposablePtr { throw std::runtime_error("no source"); }));
    // An exception from the subscribe callback must arrive as OnError and not escape from Watch.
    EXPECT_EQ(r.errors, std::vector<std::string>{"no source"});
}

TEST_F(ObservableTest, ShareSubscribesTheSourceOnceWhileSubscribed) {
    CountingSource src;
    auto shared = src.Stream().Share();
    Recorder<int> a;
    Recorder<int> b;
    auto subA = a.Watch(shared);
    auto subB = b.Watch(shared);
    src.feed.OnNext(1);
    EXPECT_EQ(src.subscribed, 1);
    EXPECT_EQ(a.values, std::vector<int>{1});
    EXPECT_EQ(b.values, std::vector<int>{1});
    subA->Dispose();
    // One subscriber is left, so the shared source subscription must stay open.
    EXPECT_EQ(src.disposed, 0);
    subB->Dispose();
    EXPECT_EQ(src.disposed, 1);
    // The subscriber count had dropped to zero, so this opens a fresh subscription to the source.
    auto again = a.Watch(shared);
    EXPECT_EQ(src.subscribed, 2);
    again->Dispose();
    EXPECT_EQ(src.disposed, 2);
}

TEST_F(ObservableTest, PublishLastRefCountReplaysWithoutResubscribing) {
    CountingSource src;
    auto last = src.Stream().Take(2).PublishLastRefCount();
    Recorder<int> early;
    early.Watch(last);
    src.feed.OnNext(1);
    // The value is held back, since a later one may still replace it as the last.
    EXPECT_TRUE(early.values.empty());
    src.feed.OnNext(2);
    EXPECT_EQ(early.values, std::vector<int>{2});
    EXPECT_EQ(early.completed, 1);

    Recorder<int> late;
    // The source is finished by now. The stored 2 and the completion are replayed, and subscribed
    // stays at 1.
    late.Watch(last);
    EXPECT_EQ(late.values, std::vector<int>{2});
    EXPECT_EQ(late.completed, 1);
    EXPECT_EQ(src.subscribed, 1);
}

TEST_F(ObservableTest, PublishNeedsConnect) {
    Subject<int> s;
    auto published = s.AsObservable().Publish();
    Recorder<int> r;
    // Watching alone does not reach the source, so 1 is lost; only 2, pushed between Connect and
    // Dispose, arrives.
    r.Watch(published.AsObservable());
    s.OnNext(1);
    auto connection = published.Connect();
    s.OnNext(2);
    connection->Dispose();
    s.OnNext(3);
    EXPECT_EQ(r.values, std::vector<int>{2});
    EXPECT_FALSE(s.HasObservers());
}

}  // namespace
}  // namespace Engine::Rx
