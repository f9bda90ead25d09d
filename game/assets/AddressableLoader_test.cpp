/*
 * Checks the loader's two tables against the engine's own reference counts: shared loads, plain
 * and forced releases, failures, cancellation and loads tied to an object's life. The tests use
 * the process-wide Instance() and expect its tables to be empty when they start. Most loads are
 * driven by stepping the harness until the task completes, and GetDebugLogs serves as a snapshot
 * of both tables at once.
 */
#include "game/assets/AddressableLoader.h"

#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/tasks/OperationCanceledException.h"
#include "game/assets/AssetsTestSupport.h"

using namespace Plume;
using namespace Plume::Testing;
using Engine::Addressables;
using Engine::Tasks::Task;
using Engine::Tasks::TaskStatus;

namespace {

class AddressableLoaderTest : public AssetsTest {
protected:
    AddressableLoader& loader = *AddressableLoader::Instance();

    // Gives null unless the task succeeded, since Result() rethrows the exception of a faulted
    // one. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    template <typename T>
    T* Finish(Task<T*>& task) {
        h.StepUntil([&] { return task.IsCompleted(); }, 10);
        EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
        return task.Status() == TaskStatus::Succeeded ? task.Result() : nullptr;
    }
    StageAsset* LoadStage() {
        auto task = loader.LoadAsset<StageAsset>("Stage/1");
        return Finish(task);
    }
};

}  // namespace

TEST_F(AddressableLoaderTest, AFreshLoaderListsOnlyTheHeaders) {
    EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\n\n[ReferenceCount]\n");
    EXPECT_EQ(AddressableLoader::Instance(), &loader);
}

TEST_F(AddressableLoaderTest, TheObjectStaysUntilTheLastReferenceIsReleased) {
    StageAsset* first = LoadStage();
    StageAsset* second = LoadStage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 2);
    EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\nStage/1\n\n[ReferenceCount]\nStage/1 : 2\n");
    // This Ref does not keep the asset alive. It reads false once the asset is destroyed, so it
    // can still be checked at the end, when first would dangle.
    Engine::Ref<StageAsset> ref(first);

    loader.Release("Stage/1", false);
    EXPECT_TRUE(loader.IsLoaded("Stage/1"));
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 1);
    EXPECT_TRUE(ref);

    loader.Release("Stage/1", false);
    EXPECT_FALSE(loader.IsLoaded("Stage/1"));
    // The count row stays, at 0, although the object's entry is gone.
    EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\n\n[ReferenceCount]\nStage/1 : 0\n");
    // Both loads went back to the addressable system, so the asset is really gone.
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 0);
    EXPECT_FALSE(ref);
}

TEST_F(AddressableLoaderTest, AForcedReleaseKeepsTheCount) {
    for (int i = 0; i < 3; ++i) LoadStage();
    // Gives all three loads back but leaves the count at 3, so the next load makes it 4 and not 1.
    loader.Release("Stage/1", true);
    EXPECT_FALSE(loader.IsLoaded("Stage/1"));
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 3);
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 0);

    StageAsset* again = LoadStage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->number, 1);
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 4);
    EXPECT_EQ(loader.LoadedObject("Stage/1"), again);
}

TEST_F(AddressableLoaderTest, ReleasesOfUnknownAddressesDoNothingAndCountsNeverGoNegative) {
    // The plain release stops at the missing count, the forced one at the missing entry; neither
    // adds a row.
    loader.Release("Stage/1", false);
    loader.Release("Stage/1", true);
    EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\n\n[ReferenceCount]\n");

    LoadStage();
    loader.Release("Stage/1", false);
    loader.Release("Stage/1", false);  // one too many
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 0);
    LoadStage();
    // Had the extra release taken the count to -1, this load would only have brought it back to 0.
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 1);
    EXPECT_TRUE(loader.IsLoaded("Stage/1"));
}

TEST_F(AddressableLoaderTest, AComponentTypeLoadsTheTemplateAndKeepsIt) {
    auto task = loader.LoadAsset<Marker>("Templates/Crystals/Crystal007");
    Marker* marker = Finish(task);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value, 7);
    // For a component type the entry holds the template's GameObject, not the component handed to
    // the caller.
    EXPECT_EQ(loader.LoadedObject("Templates/Crystals/Crystal007"), marker->gameObject());
    EXPECT_EQ(loader.ReferenceCount("Templates/Crystals/Crystal007"), 1);
}

TEST_F(AddressableLoaderTest, FailedLoadsFailTheTaskAndChangeNothing) {
    // The two Templates/Plain rows fail at different steps. As a StageAsset the load itself fails
    // on the type; as a Marker the template loads and only then proves to lack the component, so
    // PendingLoad has a finished load to give back.
    struct Case {
        const char* address;
        bool component;
        const char* why;
    } cases[] = {{"Stage/Nope", false, "Invalid key"},
                 {"Stage/Gone", false, "could not be loaded"},
                 {"Templates/Plain", false, "not a PlumeTest.StageAsset"},
                 {"Templates/Plain", true, "has no PlumeTest.Marker component"},
                 {"Stage/1", true, "not a Engine.GameObject"}};
    for (auto& c : cases) {
        Task<Engine::Object*> task = [&]() -> Task<Engine::Object*> {
            if (c.component) co_return co_await loader.LoadAsset<Marker>(c.address);
            co_return co_await loader.LoadAsset<StageAsset>(c.address);
        }();
        h.StepUntil([&] { return task.IsCompleted(); }, 10);
        ASSERT_EQ(task.Status(), TaskStatus::Faulted) << c.address;
        try {
            task.Result();
            ADD_FAILURE() << "no exception for " << c.address;
        } catch (const AddressableLoadException& e) {
            EXPECT_EQ(e.Address(), c.address);
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        // Not even a count row at 0 may appear, because LoadAsset touches the tables only after
        // its last check.
        EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\n\n[ReferenceCount]\n") << c.address;
        EXPECT_EQ(Addressables::ReferenceCount(c.address), 0) << c.address;
    }
}

TEST_F(AddressableLoaderTest, CancellingAbandonsTheLoadAndGivesItBack) {
    Engine::Tasks::CancellationTokenSource source;
    auto task = loader.LoadAsset<StageAsset>("Stage/1", source.Token());
    source.Cancel();
    h.Step(3);
    EXPECT_EQ(task.Status(), TaskStatus::Canceled);
    EXPECT_FALSE(loader.IsLoaded("Stage/1"));
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 0);
    // The cancelled load never reaches Record, so PendingLoad releases it as the coroutine
    // unwinds.
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 0);
}

TEST_F(AddressableLoaderTest, LoadsBoundToAnObjectEndWithIt) {
    h.Boot();
    Engine::GameObject* owner = Engine::GameObject::Create("owner");
    auto kept = loader.LoadAsset<StageAsset>(owner, "Stage/1");
    EXPECT_NE(Finish(kept), nullptr);

    // The first load has finished and this one is still waiting when the owner goes, so only this
    // one is cancelled. The finished load keeps its reference, which is the 1 expected at the end.
    auto doomed = loader.LoadAsset<StageAsset>(owner, "Stage/1");
    Engine::Object::DestroyImmediate(owner);
    h.Step(3);
    EXPECT_EQ(doomed.Status(), TaskStatus::Canceled);

    auto orphan = loader.LoadAsset<StageAsset>(nullptr, "Stage/1");
    h.Step(3);
    EXPECT_EQ(orphan.Status(), TaskStatus::Canceled);
    EXPECT_EQ(loader.ReferenceCount("Stage/1"), 1);
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 1);
}

TEST_F(AddressableLoaderTest, ReleaseAllEmptiesBothTables) {
    LoadStage();
    auto task = loader.LoadAsset<Marker>("Templates/Crystals/Crystal007");
    Finish(task);
    // Makes a count row with no loaded entry, so ReleaseAll has to clear the counts on their own
    // and not just those of the objects it gives back.
    loader.IncrementReferenceCount("Only/Counted");
    EXPECT_EQ(loader.ReferenceCount("Only/Counted"), 1);
    loader.ReleaseAll();
    EXPECT_EQ(loader.GetDebugLogs(), "[LoadedData]\n\n[ReferenceCount]\n");
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 0);
    EXPECT_EQ(Addressables::ReferenceCount("Templates/Crystals/Crystal007"), 0);
}
