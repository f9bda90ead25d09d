/*
 * Checks the pool of copies through a small component type: the order in which copies are handed
 * out, how a release resets them, and how destroyed copies leave the pool. Each test starts with a
 * fresh owner and a separate parent object for the copies. Destruction takes effect at the end of
 * a frame, so tests that need it carried out step the harness first.
 */
#include "lib/assetbundle/PreloadTemplate.h"

#include <gtest/gtest.h>

#include "tests/support/EngineHarness.h"

namespace Zelk::Tests {

// The smallest type that can be pooled. Its registered type name appears in the names of copies
// made on demand.
class Bullet : public PreloadTemplate<Bullet> {
    ENGINE_TYPE(Bullet, PreloadTemplate<Bullet>, "Zelk.Tests.Bullet")
};
ENGINE_REGISTER_TYPE(Bullet)

namespace {

using Engine::GameObject;

// The harness is a member, so it is already there when SetUp creates the scene objects.
class PreloadTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* go = GameObject::Create("Bullet");
        owner = go->AddComponent<Bullet>();
        pool = GameObject::Create("Pool")->transform();
    }
    Engine::Testing::EngineHarness h;
    Bullet* owner = nullptr;
    Engine::Transform* pool = nullptr;
};

TEST_F(PreloadTemplateTest, CopiesComeOutInCreationOrderThenNewOnesNamedAfterTheType) {
    owner->Load(pool, 3);
    ASSERT_EQ(owner->LoadedLists().size(), 3u);
    std::vector<Bullet*> made;
    for (const auto& entry : owner->LoadedLists()) {
        Bullet* copy = entry.pooledObject.get();
        made.push_back(copy);
        EXPECT_FALSE(copy->gameObject()->activeSelf());
        EXPECT_EQ(copy->transform()->parent(), pool);
        EXPECT_EQ(copy->origin.get(), owner);
    }
    EXPECT_EQ(owner->ParentObj(), pool);
    EXPECT_FALSE(owner->origin);

    // Copies taken earlier stay in use, so each call has to move on to the next free one.
    for (Bullet* expected : made) {
        Bullet* got = owner->GetTemplate();
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(got->gameObject()->activeSelf());
    }
    Bullet* fourth = owner->GetTemplate();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(std::count(made.begin(), made.end(), fourth), 0);
    // The number is the pool size before the new copy is added: three copies were loaded, so the
    // fourth is named with 3.
    EXPECT_EQ(fourth->gameObject()->name(), "Zelk.Tests.Bullet(3)");
    EXPECT_TRUE(fourth->gameObject()->activeSelf());
    EXPECT_EQ(fourth->transform()->parent(), nullptr);  // made on demand: not under the pool's parent
    EXPECT_EQ(fourth->origin.get(), owner);
    EXPECT_EQ(owner->LoadedLists().size(), 4u);
    EXPECT_TRUE(owner->LoadedLists()[3].isUsing);
}

TEST_F(PreloadTemplateTest, AReleasedCopyGoesBackUnderTheParentInactiveAndComesOutAgain) {
    // Loaded as in use, so both copies start active and can be released without being taken first.
    owner->Load(pool, 2, true);
    Bullet* a = owner->LoadedLists()[0].pooledObject.get();
    Bullet* b = owner->LoadedLists()[1].pooledObject.get();
    EXPECT_TRUE(a->gameObject()->activeSelf());
    Engine::Transform* elsewhere = GameObject::Create("Elsewhere")->transform();
    // Moved away from the pool's parent so that the check after the release proves the copy was
    // put back.
    a->transform()->SetParent(elsewhere);

    a->Release();
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(a->transform()->parent(), pool);
    EXPECT_FALSE(owner->LoadedLists()[0].isUsing);
    // A release through another copy is passed on to the owner.
    b->Release(b);
    EXPECT_FALSE(owner->LoadedLists()[1].isUsing);
    owner->Release();  // the owner itself belongs to no pool: nothing happens
    EXPECT_TRUE(owner->gameObject()->activeSelf());

    EXPECT_EQ(owner->GetTemplate(), a);
    // The first copy was just taken again, so the second is the only free one and gets the
    // position and rotation.
    Bullet* placed = owner->GetTemplate(Engine::Vector3{4, 5, 0}, 30);
    EXPECT_EQ(placed, b);
    EXPECT_FLOAT_EQ(b->transform()->position().x, 4);
    EXPECT_FLOAT_EQ(b->transform()->rotation(), 30);
    b->Release();
    Bullet* under = owner->GetTemplate(elsewhere);
    EXPECT_EQ(under, b);
    EXPECT_EQ(b->transform()->parent(), elsewhere);
}

TEST_F(PreloadTemplateTest, ACopyDestroyedElsewhereIsDroppedEvenWithinTheSameFrame) {
    owner->Load(pool, 2);
    Bullet* a = owner->LoadedLists()[0].pooledObject.get();
    Bullet* b = owner->LoadedLists()[1].pooledObject.get();
    // The copy still exists at this point and only its destroy request is set, so GetTemplate must
    // test for the request and not just for null.
    Engine::Object::Destroy(a->gameObject());  // carried out at the end of the frame
    EXPECT_EQ(owner->GetTemplate(), b);
    EXPECT_EQ(owner->LoadedLists().size(), 1u);

    b->Release();
    // This time the frame ends before the next call, so the pool's reference is already empty.
    // GetTemplate drops the entry, finds the pool empty and names the new copy with 0.
    Engine::Object::Destroy(b->gameObject());
    h.Step();
    Bullet* fresh = owner->GetTemplate();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(owner->LoadedLists().size(), 1u);
    EXPECT_EQ(fresh->gameObject()->name(), "Zelk.Tests.Bullet(0)");
}

TEST_F(PreloadTemplateTest, UnloadAllDestroysEveryCopy) {
    owner->Load(3);
    // Leaves one copy in use and two free, so UnloadAll is tested on both kinds.
    owner->GetTemplate();
    // The references are copied out first because UnloadAll clears the list they come from.
    std::vector<Engine::Ref<Bullet>> copies;
    for (const auto& entry : owner->LoadedLists()) copies.push_back(entry.pooledObject);
    owner->UnloadAll();
    EXPECT_TRUE(owner->LoadedLists().empty());
    h.Step();
    for (const auto& copy : copies) EXPECT_FALSE(copy);
    // Only the copies are destroyed; the owner stays.
    EXPECT_TRUE(owner->gameObject());
}

}  // namespace
}  // namespace Zelk::Tests
