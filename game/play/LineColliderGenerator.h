#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {
class Collider;
}

namespace Plume::Game {

class LineDrawingObject;

// Gives every new segment of a stroke a thin box collider under its arm root, so the arm is solid
// while it is drawn. Boxes: midpoint, slope angle, length x template scale, 0.8 x drawing width.
class LineColliderGenerator : public Engine::Behaviour {
    ENGINE_TYPE(LineColliderGenerator, Engine::Behaviour, "Plume.Game.LineColliderGenerator")

public:
    void Initialize(Engine::Transform* armL, Engine::Transform* armR);
    // The box of the line's last segment (nothing with fewer than two points).
    void GenerateCollider(LineDrawingObject* lineObject, bool isLeft);
    // A new, empty list for the next stroke; the boxes made stay.
    void Clear() { currentColliders.clear(); }
    const std::vector<Engine::Ref<Engine::Collider>>& CurrentColliders() const { return currentColliders; }

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::GameObject> colliderTemplate;

private:
    std::vector<Engine::Ref<Engine::Collider>> currentColliders;
    Engine::Ref<Engine::Transform> armRootL;
    Engine::Ref<Engine::Transform> armRootR;
};

}  // namespace Plume::Game
