#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ScriptableObject.h"

namespace Plume {

// The start-up object list: templates copied once at start-up and kept across scene changes.
class InitializeObjectData : public Engine::ScriptableObject {
    ENGINE_TYPE(InitializeObjectData, Engine::ScriptableObject, "Plume.InitializeObjectData")

public:
    bool IsLoad() const { return isLoad; }
    const std::vector<Engine::Ref<Engine::GameObject>>& InitializeObjectList() const {
        return initializeObjectList;
    }

    void Serialize(Engine::Archive& ar) override;

private:
    bool isLoad = true;
    std::vector<Engine::Ref<Engine::GameObject>> initializeObjectList;
};

}  // namespace Plume
