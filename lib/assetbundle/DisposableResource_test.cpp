/*
 * Pins down when a disposable's clean-up runs and what its value reads afterwards. Small probes
 * derived from BaseDisposable record which of the two clean-up steps ran and in what order. For
 * handles, counters captured by the disposal actions show that explicit, repeated, forced and
 * implicit give-back run an action no more than once. The engine object test needs a harness,
 * because it steps the engine after a destruction before it expects a null value.
 */
#include "lib/assetbundle/DisposableResource.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/rx/Disposable.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;
using Engine::Rx::Disposable;

namespace {

// gtest builds a fresh fixture for each test, so the harness is set up anew and torn down with it.
// The probe and counter tests do without it.
class DisposableResourceTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;
};

}  // namespace

TEST(BaseDisposableTest, DisposeRunsBothStepsOnceAndDestructionOnlyTheUnmanagedOne) {
    struct Probe final : Zelk::BaseDisposable {
        std::string* log;
        explicit Probe(std::string* l) : log(l) {}
        // Finalize is called from the most derived destructor: once a base destructor runs,
        // virtual calls no longer reach this struct's overrides.
        ~Probe() override { Finalize(); }
        void DisposeUnmanaged() override { *log += "u"; }
        void DisposeManaged() override { *log += "m"; }
    };
    std::string disposed, dropped;
    {
        auto p = std::make_shared<Probe>(&disposed);
        p->Dispose();
        // The second Dispose must add nothing, and neither may the destructor that follows: the
        // log stays "um", not "umum" or "umu".
        p->Dispose();
        EXPECT_TRUE(p->IsDisposed());
    }
    { auto p = std::make_shared<Probe>(&dropped); }
    EXPECT_EQ(disposed, "um");
    EXPECT_EQ(dropped, "u");
}

TEST(BaseDisposableTest, AThrowingStepIsLoggedAndTheOtherStillRuns) {
    struct Throws final : Zelk::BaseDisposable {
        bool* managed;
        explicit Throws(bool* m) : managed(m) {}
        ~Throws() override { Finalize(); }
        void DisposeUnmanaged() override { throw std::runtime_error("boom"); }
        void DisposeManaged() override { *managed = true; }
    };
    // A baseline, so that errors logged before this test do not count.
    const int errors = Engine::Log::ErrorCount();
    bool managed = false;
    auto t = std::make_shared<Throws>(&managed);
    EXPECT_NO_THROW(t->Dispose());
    EXPECT_TRUE(managed);
    // Here the throwing step runs from a destructor. Destructors are noexcept by default, so an
    // exception leaving Finalize would end the process rather than fail the expectation.
    EXPECT_NO_THROW({ auto dropped = std::make_shared<Throws>(&managed); });
    // One error comes from t's Dispose and one from the destruction of `dropped`; t itself is
    // still alive at this point.
    EXPECT_EQ(Engine::Log::ErrorCount(), errors + 2);
}

TEST(DisposableResourceValueTest, ValuesAfterDisposalAndDisposingTwice) {
    int given = 0, acted = 0;
    auto anon = DisposableResource::Create<int>([&] { ++given; }, [] { return 7; });
    auto fromValue =
        DisposableResource::Create<std::string>(Disposable::Create([&] { ++given; }), std::string("kept"));
    auto plus = DisposableResource::DoOnDispose(
        DisposableResource::Create<int>([&] { ++given; }, [] { return 3; }), [&] { ++acted; });
    EXPECT_EQ(anon->Value(), 7);
    EXPECT_EQ(plus->Value(), 3);
    // Two rounds over three handles: each give-back action counts once, so given ends at 3 and not
    // 6, and acted at 1.
    for (int i = 0; i < 2; ++i) {
        anon->Dispose();
        fromValue->Dispose();
        plus->Dispose();
    }
    EXPECT_EQ(given, 3);
    EXPECT_EQ(acted, 1);
    // A value read through a getter falls back to int's zero instead of calling the getter again,
    // which would return 7. The handle made from a stored value keeps it.
    EXPECT_EQ(anon->Value(), 0) << "none once disposed";
    EXPECT_EQ(fromValue->Value(), "kept");
    EXPECT_EQ(plus->Value(), 0) << "the source's value, and the source is disposed";
}

TEST(DisposableResourceValueTest, AHolderDisposesItsSourceWithTheLastHandleOrWhenForced) {
    int given = 0;
    auto holder = RefCountDisposableResource<int>::Create([&] { ++given; }, 42);
    // The holder's initial share passes to `first`, and `second` adds another. Two shares are then
    // out, and the holder needs no disposal of its own to reach the end.
    auto first = holder->DisposeAndGetDisposableResouce();
    auto second = holder->GetDisposableResource();
    EXPECT_EQ(second->Value(), 42);
    first->Dispose();
    // A handle gives back its share once. If this repeat counted, the source would be disposed
    // while `second` still uses it.
    first->Dispose();
    EXPECT_EQ(given, 0);
    EXPECT_FALSE(holder->IsDisposed());
    second->Dispose();
    EXPECT_EQ(given, 1);
    EXPECT_TRUE(holder->IsDisposed());

    int forced = 0;
    auto other = RefCountDisposableResource<int>::Create([&] { ++forced; }, 5);
    auto out = other->DisposeAndGetDisposableResouce();
    // Forcing runs the action although `out` still has its share; the later out->Dispose() must
    // not run it again.
    other->DisposeForce();
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(out->Value(), 5) << "handles keep the old value";
    out->Dispose();
    EXPECT_EQ(forced, 1);
}

TEST(DisposableResourceValueTest, DroppedHandlesGiveBackWhatTheyHold) {
    int given = 0;
    auto holder = RefCountDisposableResource<int>::Create([&] { ++given; }, 1);
    auto kept = holder->DisposeAndGetDisposableResouce();
    { auto dropped = holder->GetDisposableResource(); }
    EXPECT_EQ(given, 0);
    // Destroying a handle without Dispose still gives its share back, so this last reset brings
    // the count to zero.
    kept.reset();
    EXPECT_EQ(given, 1) << "the dropped and the last share both gave their count back";

    int anon = 0;
    {
        auto dropped = DisposableResource::Create<int>([&] { ++anon; }, [] { return 1; });
    }
    EXPECT_EQ(anon, 1);
    int inner = 0;
    {
        auto dropped = DisposableResource::DoOnDispose(
            DisposableResource::Create<int>([&] { ++inner; }, [] { return 1; }), [] {});
    }
    EXPECT_EQ(inner, 1) << "the inner handle went with its owner";
    EXPECT_NO_THROW({
        auto d = DisposableResource::Create<int>([] { throw std::runtime_error("x"); }, [] { return 1; });
    });
}

TEST_F(DisposableResourceTest, EngineObjectsReadNullOnceGoneAndAreDestroyedOnDisposal) {
    // T is spelled out because it cannot be deduced from nullptr. No object means no handle at
    // all, not a handle with a null value.
    EXPECT_EQ(DisposableResource::CreateDestructionUponDisposal<Engine::GameObject>(nullptr), nullptr);
    auto* go = Engine::GameObject::Create("Prize");
    auto handle = DisposableResource::CreateDestructionUponDisposal(go);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Value(), go);
    handle->Dispose();
    h.Step();
    EXPECT_EQ(handle->Value(), nullptr) << "the object went: null, never dangling";

    // Destroyed elsewhere first: disposing does nothing.
    auto* other = Engine::GameObject::Create("Other");
    auto late = DisposableResource::CreateDestructionUponDisposal(other);
    Engine::Object::Destroy(other);
    h.Step();
    EXPECT_NO_THROW(late->Dispose());
    EXPECT_EQ(late->Value(), nullptr);

    // A counted handle of an object reads null after the object went, and gives it back once.
    auto* crate = Engine::GameObject::Create("Crate");
    // The action holds a plain pointer, which works because nothing else destroys the crate and
    // the action runs once, when the second of the two shares is given back.
    auto holder = RefCountDisposableResource<Engine::GameObject>::Create(
        [crate] { Engine::Object::Destroy(crate); }, crate);
    auto a = holder->DisposeAndGetDisposableResouce();
    auto b = holder->GetDisposableResource();
    a->Dispose();
    b->Dispose();
    h.Step();
    EXPECT_EQ(a->Value(), nullptr);
    EXPECT_EQ(b->Value(), nullptr);
}
