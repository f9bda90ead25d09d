/*
 * Checks when disposables end, by counting. A test takes items from a Counted, runs them through a
 * group or holder, and compares the shared counter with the number that should have ended by then.
 * Items that end late matter as much as those that end at once, so several tests dispose again or
 * add after disposal. Tests that expect a logged error reset the log counts first, because those
 * counts outlive a single test.
 */
#include "engine/rx/CompositeDisposable.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/SerialDisposable.h"
#include "engine/rx/SingleAssignmentDisposable.h"

namespace Engine::Rx {
namespace {

// The action captures this, so a Counted must outlive its disposables. Tests declare it before the
// group, whose destructor may still raise the counter.
struct Counted {
    int disposed = 0;
    DisposablePtr Make() {
        return Disposable::Create([this] { ++disposed; });
    }
};

TEST(DisposableTest, CreateRunsOnceAndEmptyIsHarmless) {
    Counted c;
    auto d = c.Make();
    d->Dispose();
    d->Dispose();
    EXPECT_EQ(c.disposed, 1);
    Disposable::Empty->Dispose();
    Disposable::Empty->Dispose();
}

TEST(DisposableTest, ReentrantDisposeFromItsOwnActionRunsOnce) {
    int runs = 0;
    DisposablePtr d;
    // The action captures d by reference because d is assigned only after the lambda exists. The
    // inner Dispose finds the action already moved out, so runs stays at 1.
    d = Disposable::Create([&] {
        ++runs;
        d->Dispose();
    });
    d->Dispose();
    EXPECT_EQ(runs, 1);
}

TEST(CompositeDisposableTest, ClearDisposesAllAndStaysUsable) {
    Counted c;
    CompositeDisposable group;
    group.Add(c.Make());
    group.Add(c.Make());
    group.Add(nullptr);
    EXPECT_EQ(group.Count(), 2u);
    group.Clear();
    EXPECT_EQ(c.disposed, 2);
    EXPECT_EQ(group.Count(), 0u);
    group.Add(c.Make());
    EXPECT_EQ(c.disposed, 2);
    EXPECT_EQ(group.Count(), 1u);
    EXPECT_FALSE(group.IsDisposed());
}

TEST(CompositeDisposableTest, DisposeAlsoEndsLaterAdditionsAtOnce) {
    Counted c;
    CompositeDisposable group;
    group.Add(c.Make());
    group.Dispose();
    // The second call stops at the disposed flag, so the counter stays at 1.
    group.Dispose();
    EXPECT_EQ(c.disposed, 1);
    group.Add(c.Make());
    EXPECT_EQ(c.disposed, 2);
    EXPECT_EQ(group.Count(), 0u);
}

TEST(CompositeDisposableTest, RemoveDisposesOnlyThatItem) {
    Counted c;
    CompositeDisposable group;
    auto a = c.Make();
    group.Add(a);
    group.Add(c.Make());
    EXPECT_TRUE(group.Remove(a));
    EXPECT_FALSE(group.Remove(a));
    EXPECT_EQ(c.disposed, 1);
    EXPECT_EQ(group.Count(), 1u);
}

TEST(CompositeDisposableTest, DestructionDisposesWhatItHolds) {
    Counted c;
    {
        CompositeDisposable group;
        group.Add(c.Make());
    }
    EXPECT_EQ(c.disposed, 1);
}

TEST(CompositeDisposableTest, ItemsMayTouchTheGroupWhileBeingCleared) {
    // A state's subscription whose end starts the next state's subscription.
    Counted c;
    CompositeDisposable group;
    group.Add(Disposable::Create([&] { group.Add(c.Make()); }));
    group.Add(Disposable::Create([&] { group.Clear(); }));
    // Clear first takes both items out. The first then adds a counted item to the empty group, and
    // the second's nested Clear disposes that one: one disposal, nothing left.
    group.Clear();
    EXPECT_EQ(group.Count(), 0u);
    EXPECT_EQ(c.disposed, 1);
}

TEST(CompositeDisposableTest, AddToMemberAndFreeForm) {
    Counted c;
    CompositeDisposable group;
    auto a = c.Make()->AddTo(group);
    auto b = AddTo(c.Make(), group);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(group.Count(), 2u);
    group.Dispose();
    EXPECT_EQ(c.disposed, 2);
}

TEST(CompositeDisposableTest, AddToOfAnUnsharedDisposableIsLoggedNotAdded) {
    Log::SetInfoToStderr(false);
    Log::ResetCounts();
    CompositeDisposable onStack;
    CompositeDisposable group;
    // No shared pointer owns onStack, so the group cannot be given a share in it.
    EXPECT_EQ(onStack.AddTo(group), nullptr);
    EXPECT_EQ(group.Count(), 0u);
    EXPECT_EQ(Log::ErrorCount(), 1);
}

TEST(SerialDisposableTest, SettingReplacesAndEndsThePrevious) {
    Counted c;
    SerialDisposable serial;
    serial.Set(c.Make());
    serial.Set(c.Make());
    EXPECT_EQ(c.disposed, 1);
    serial.Dispose();
    EXPECT_EQ(c.disposed, 2);
    // The counter goes 1 for the replaced item, 2 for the held one, 3 for this one, which ends on
    // arrival.
    serial.Set(c.Make());
    EXPECT_EQ(c.disposed, 3);
}

TEST(SingleAssignmentDisposableTest, LateSetIsDisposedAndSecondSetIsAnError) {
    Log::SetInfoToStderr(false);
    Log::ResetCounts();
    Counted c;
    SingleAssignmentDisposable early;
    early.Dispose();
    early.Set(c.Make());
    EXPECT_EQ(c.disposed, 1);

    SingleAssignmentDisposable twice;
    twice.Set(c.Make());
    // One of the two items ends here and the other at Dispose, hence 2 and then 3 with a single
    // error.
    twice.Set(c.Make());
    EXPECT_EQ(c.disposed, 2);
    EXPECT_EQ(Log::ErrorCount(), 1);
    twice.Dispose();
    EXPECT_EQ(c.disposed, 3);
}

}  // namespace
}  // namespace Engine::Rx
