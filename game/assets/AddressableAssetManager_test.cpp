/*
 * Checks LoadAsObservable against the fixture's small catalog, with frames stepped by hand. Record
 * subscribes and copies the stream's signals into a Recorded, so a test can compare what has
 * arrived before and after h.Step(), the call that lets a pending load finish. Failures are looked
 * for twice: as the exception the stream delivers and as a line in the fixture's errors. Reference
 * counts are read from Addressables itself, because these streams do not pass through
 * AddressableLoader.
 */
#include "game/assets/AddressableAssetManager.h"

#include <gtest/gtest.h>

#include "game/assets/AssetsTestSupport.h"

using namespace Plume;
using namespace Plume::Testing;
using Engine::Addressables;

namespace {

struct Recorded {
    std::vector<StageAsset*> values;
    std::exception_ptr error;
    bool completed = false;
};

// The callbacks keep r by reference, so r must outlive any delivery; the tests declare it before
// the subscription.
Engine::Rx::DisposablePtr Record(const Engine::Rx::Observable<StageAsset*>& stream, Recorded& r) {
    return stream.Subscribe([&r](StageAsset* a) { r.values.push_back(a); },
                            [&r](std::exception_ptr e) { r.error = e; }, [&r] { r.completed = true; });
}

class AddressableAssetManagerTest : public AssetsTest {};

}  // namespace

TEST_F(AddressableAssetManagerTest, YieldsTheAssetOnceAtTheFramePumpThenCompletes) {
    Recorded r;
    auto sub = Record(AddressableAssetManager::LoadAsObservable<StageAsset>("Stage/1"), r);
    // Subscribing only starts the load; a value delivered inside Subscribe would fail here.
    EXPECT_TRUE(r.values.empty());
    EXPECT_FALSE(r.completed);
    h.Step();
    ASSERT_EQ(r.values.size(), 1u);
    ASSERT_NE(r.values[0], nullptr);
    EXPECT_EQ(r.values[0]->number, 1);
    EXPECT_TRUE(r.completed);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(errors.empty());
    // Never released here: the asset stays loaded for its user.
    h.Step(3);
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 1);
}

TEST_F(AddressableAssetManagerTest, EachSubscriptionRunsItsOwnLoad) {
    auto stream = AddressableAssetManager::LoadAsObservable<StageAsset>("Stage/1");
    Recorded a, b;
    auto subA = Record(stream, a);
    auto subB = Record(stream, b);
    // The stream holds just the address, and its subscribe function runs once per subscription, so
    // one stream object gives two pending loads.
    EXPECT_EQ(Addressables::PendingCount(), 2u);
    h.Step();
    ASSERT_EQ(a.values.size(), 1u);
    ASSERT_EQ(b.values.size(), 1u);
    // Both loads end in the same object, yet each keeps its own reference, hence the count of 2
    // below.
    EXPECT_EQ(a.values[0], b.values[0]);
    EXPECT_TRUE(a.completed && b.completed);
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 2);
}

TEST_F(AddressableAssetManagerTest, FailuresAreLoggedAndEndTheStreamWithAnError) {
    // Three ways to fail: an address not in the catalog, a catalog entry whose file is missing,
    // and a template asked for as a StageAsset. why is a fragment expected in the message.
    struct Case {
        const char* address;
        const char* why;
    } cases[] = {{"Stage/Nope", "Invalid key"},
                 {"Stage/Gone", "could not be loaded"},
                 {"Templates/Plain", "not a PlumeTest.StageAsset"}};
    for (auto& c : cases) {
        errors.clear();
        Recorded r;
        auto sub = Record(AddressableAssetManager::LoadAsObservable<StageAsset>(c.address), r);
        h.Step();
        EXPECT_TRUE(r.values.empty()) << c.address;
        // The load callback calls OnCompleted even after OnError, so this checks that the error
        // has already ended the stream.
        EXPECT_FALSE(r.completed) << c.address;
        ASSERT_TRUE(r.error) << c.address;
        try {
            std::rethrow_exception(r.error);
        } catch (const AddressableLoadException& e) {
            EXPECT_EQ(e.Address(), c.address);
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        } catch (...) {
            ADD_FAILURE() << "not an AddressableLoadException: " << c.address;
        }
        bool logged = false;
        for (auto& line : errors)
            if (line == std::string("Addressable load failed (Addressableのロードに失敗しました) path = ") +
                            c.address)
                logged = true;
        EXPECT_TRUE(logged) << c.address;
    }
}

TEST_F(AddressableAssetManagerTest, EndingTheSubscriptionFirstDropsTheLoadSilently) {
    Recorded r;
    auto sub = Record(AddressableAssetManager::LoadAsObservable<StageAsset>("Stage/1"), r);
    // The load is still pending here, so disposing both silences the callback and releases the
    // handle; the count therefore ends at 0.
    sub->Dispose();
    h.Step();
    EXPECT_TRUE(r.values.empty());
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(Addressables::ReferenceCount("Stage/1"), 0);
}
