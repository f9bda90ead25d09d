#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/GameObject.h"
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"

namespace Plume {

class StageTemplate;

// One authored stage (addressable "ScriptableObject/StageData/StageData_NN").
class StageData : public Engine::ScriptableObject {
    ENGINE_TYPE(StageData, Engine::ScriptableObject, "Plume.StageData")

public:
    // A stroke of the stored solution: points in stage (world) coordinates, the first on the hinge.
    struct Stroke {
        bool isRight = false;
        std::vector<Engine::Vector2> points;
        void Serialize(Engine::Archive& ar);
    };

    // The StageTemplate component at the root of the stage's template, or null.
    StageTemplate* GetStageTemplate() const;
    Engine::Vector2 StartPosition() const { return startPosition; }
    float DescentAmount() const { return descentAmount; }
    // Two strokes known to clear the stage (used by the bot and the stage tests); a deliberately
    // failing pair for the failure test.
    const std::vector<Stroke>& Solution() const { return solution; }
    const std::vector<Stroke>& WrongSolution() const { return wrongSolution; }

    void Serialize(Engine::Archive& ar) override;

    // Tests and tools.
    Engine::Ref<Engine::GameObject> stageTemplate;  // the template's root object
    Engine::Vector2 startPosition{0, 5};
    float descentAmount = 3.0f;
    std::vector<Stroke> solution;
    std::vector<Stroke> wrongSolution;
};

// How many stages are authored (addressable "ScriptableObject/StageData/StageCountData").
class StageCountData : public Engine::ScriptableObject {
    ENGINE_TYPE(StageCountData, Engine::ScriptableObject, "Plume.StageCountData")

public:
    int StageDataCount = 10;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
