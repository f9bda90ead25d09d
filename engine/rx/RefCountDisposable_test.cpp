/*
 * Counts runs of a create action to check when the underlying is disposed, with shares outstanding
 * and with none.
 */
#include "engine/rx/RefCountDisposable.h"

#include <gtest/gtest.h>

#include "engine/rx/Disposable.h"

namespace Engine::Rx {

TEST(RefCountDisposableTest, TheUnderlyingGoesWithTheHolderAndTheLastShare) {
    int disposed = 0;
    auto rc = std::make_shared<RefCountDisposable>(Disposable::Create([&] { ++disposed; }));
    auto a = rc->GetDisposable();
    auto b = rc->GetDisposable();
    rc->Dispose();
    rc->Dispose();
    // Only the first call gives a count back, taking shares from 2 to 1; the second finds the
    // share's parent already moved out.
    a->Dispose();
    a->Dispose();
    EXPECT_EQ(disposed, 0);
    EXPECT_EQ(rc->ShareCount(), 1);
    b.reset();  // dropped undisposed: its count comes back all the same
    EXPECT_EQ(disposed, 1);
    EXPECT_TRUE(rc->IsDisposed());
    // The underlying is gone, so this is the inert disposable and the count stays at 1.
    auto late = rc->GetDisposable();
    late->Dispose();
    EXPECT_EQ(disposed, 1);
}

TEST(RefCountDisposableTest, AHolderWithoutSharesDisposesAtOnce) {
    int disposed = 0;
    auto rc = std::make_shared<RefCountDisposable>(Disposable::Create([&] { ++disposed; }));
    rc->Dispose();
    EXPECT_EQ(disposed, 1);
}

}  // namespace Engine::Rx
