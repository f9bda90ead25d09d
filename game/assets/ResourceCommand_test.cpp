/*
 * Checks ResourceCommand in two parts. The first only builds addresses and needs no engine. The
 * second boots the engine from the fixture's catalog, loads a component through the shared loader
 * and watches the reference count go from one back to zero.
 */
#include "game/assets/ResourceCommand.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/assets/AssetsTestSupport.h"

using namespace Plume;
using namespace Plume::Testing;

TEST(ResourceCommandTest, BuildsAddressesFromFamiliesAndNumbers) {
    // The digits in a format are a minimum: 1234 keeps all four under D3, and -7 under D2 becomes
    // -07, with the sign outside the padding. Values outside the enum give an empty address, as
    // None does.
    struct Case {
        ResourceType type;
        int64_t number;
        const char* address;
    } cases[] = {
        {ResourceType::Crystal, 7, "Templates/Crystals/Crystal007"},
        {ResourceType::Worker, 7, "Templates/Workers/Worker07"},
        {ResourceType::WorkerBase, 3, "Templates/WorkerBases/WorkerBase03"},
        {ResourceType::World, 12, "Templates/Worlds/World012"},
        {ResourceType::World, 1234, "Templates/Worlds/World1234"},
        {ResourceType::Worker, -7, "Templates/Workers/Worker-07"},
        {ResourceType::None, 7, ""},
        {static_cast<ResourceType>(5), 7, ""},
        {static_cast<ResourceType>(-1), 7, ""},
    };
    // StageAsset only fills the template parameter here; nothing is loaded.
    for (auto& c : cases)
        EXPECT_EQ(ResourceCommand<StageAsset>(c.type, c.number).ResourceName(), c.address)
            << static_cast<int>(c.type) << " " << c.number;
    EXPECT_EQ(ResourceCommand<StageAsset>(ResourceType::Crystal, 7, 99).ResourceName(),
              "Templates/Crystals/Crystal007");
    // None returns before the number is checked, so it accepts an empty list where Worker throws.
    EXPECT_EQ(ResourceCommand<StageAsset>(ResourceType::None).ResourceName(), "");
    EXPECT_THROW(ResourceCommand<StageAsset>{ResourceType::Worker}, std::invalid_argument);
    EXPECT_EQ(ResourceCommand<StageAsset>("Any/Name 1").ResourceName(), "Any/Name 1");
}

class ResourceCommandLoadTest : public AssetsTest {};

TEST_F(ResourceCommandLoadTest, LoadsAndReleasesThroughTheSharedLoader) {
    h.Boot();
    auto* owner = Engine::GameObject::Create("owner");
    ResourceCommand<Marker> command(ResourceType::Crystal, 7);
    auto task = command.Load(owner);
    h.StepUntil([&] { return task.IsCompleted(); }, 10);
    ASSERT_EQ(task.Status(), Engine::Tasks::TaskStatus::Succeeded);
    // The 7 comes from the Marker fields in Crystal.json, not from the 7 in the address.
    EXPECT_EQ(task.Result()->value, 7);
    auto* loader = AddressableLoader::Instance();
    EXPECT_EQ(loader->ReferenceCount(command.ResourceName()), 1);
    command.Release(false);
    EXPECT_FALSE(loader->IsLoaded(command.ResourceName()));
    EXPECT_EQ(loader->ReferenceCount(command.ResourceName()), 0);
}
