#pragma once
#include <optional>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"

namespace Engine {

class Rigidbody;
namespace PhysicsDetail {
struct Access;
struct FixtureRecord;
}  // namespace PhysicsDetail

// A shape in the physics world. It joins the nearest Rigidbody up the hierarchy; with none it is
// static. Triggers (isTrigger) report entries instead of colliding. The layer is the object's.
class Collider : public Behaviour {
    ENGINE_TYPE(Collider, Behaviour, "Engine.Collider")

public:
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0.0f;

    // The Rigidbody this collider is part of, or null (static).
    Rigidbody* AttachedRigidbody() const;

    // Each collider entering this one (either being a trigger), after the physics step, with the
    // OnTriggerEnter callbacks of this collider's object. Entries of the object's other colliders are
    // not here. Completes when this collider is destroyed.
    Rx::Observable<Collider*> OnTriggerEnterAsObservable();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Serialize(Archive& ar) override;
    ~Collider() override;

private:
    friend struct PhysicsDetail::Access;
    // The physics world's side of this shape.
    PhysicsDetail::FixtureRecord* record = nullptr;
    std::optional<Rx::Subject<Collider*>> triggerEntered;  // made on first subscription
};

// A box of `size` (local units, before the object's scale) around `center`.
class BoxCollider : public Collider {
    ENGINE_TYPE(BoxCollider, Collider, "Engine.BoxCollider")

public:
    Vector3 size{1, 1, 1};
    Vector3 center;
    void Serialize(Archive& ar) override;
};

// A circle of `radius` (local units, scaled by the larger of the object's x and y scale).
class CircleCollider : public Collider {
    ENGINE_TYPE(CircleCollider, Collider, "Engine.CircleCollider")

public:
    float radius = 0.5f;
    Vector3 center;
    void Serialize(Archive& ar) override;
};

}  // namespace Engine
