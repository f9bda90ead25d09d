#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"
#include "game/assets/AddressableLoader.h"
#include "game/assets/ResourceType.h"

namespace Plume {

// One address of the shared AddressableLoader, typed: loads T and gives its reference back.
template <typename T>
class ResourceCommand {
public:
    explicit ResourceCommand(std::string resourceName) : resourceName(std::move(resourceName)) {}
    // The address of the family for these numbers (see ResourceType); std::invalid_argument when a
    // family that needs a number gets none.
    template <std::integral... Args>
    explicit ResourceCommand(ResourceType resourceType, Args... args)
        : resourceName(ResourceTypeAddress(
              resourceType, std::array<int64_t, sizeof...(Args)>{static_cast<int64_t>(args)...})) {}

    const std::string& ResourceName() const { return resourceName; }

    // Fails with OperationCanceledException when lifeObj is destroyed first.
    Engine::Tasks::Task<T*> Load(Engine::GameObject* lifeObj) const {
        return AddressableLoader::Instance()->template LoadAsset<T>(lifeObj, resourceName);
    }
    void Release(bool isForceRelease) const {
        AddressableLoader::Instance()->Release(resourceName, isForceRelease);
    }

private:
    std::string resourceName;
};

}  // namespace Plume
