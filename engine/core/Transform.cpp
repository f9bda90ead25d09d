/*
 * Computes world poses from local ones by walking up the chain of parents, and keeps parent links,
 * child lists and scene root lists in step. World values are not cached: the getters recurse to
 * the root, so a change to an ancestor shows at once and the cost grows with depth. The setters go
 * the other way and store the local value that gives the wanted world value under the current
 * parent. SetParent relies on both directions to hold an object still while its parent changes.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Serialize.h"
#include "engine/core/World.h"

namespace Engine {

Transform::~Transform() = default;

namespace {
// Scales, then rotates, then moves; z is only scaled and moved. For example (1, 0) with scale 2,
// 90 degrees and offset (5, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vector3 Apply(Vector3 p, Vector3 scale, float degrees, Vector3 offset) {
    float r = degrees * Mathf::Deg2Rad;
    float c = std::cos(r), s = std::sin(r);
    float x = p.x * scale.x, y = p.y * scale.y;
    return {offset.x + c * x - s * y, offset.y + s * x + c * y, offset.z + p.z * scale.z};
}
}  // namespace

Vector3 Transform::position() const {
    return parentTransform ? parentTransform->TransformPoint(localPos) : localPos;
}

void Transform::setPosition(Vector3 p) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(p) : p;
}

float Transform::rotation() const {
    // Angles add up without wrapping, so 350 under a parent at 20 reads as 370.
    return parentTransform ? parentTransform->rotation() + localRot : localRot;
}

void Transform::setRotation(float degrees) {
    localRot = parentTransform ? degrees - parentTransform->rotation() : degrees;
}

Vector3 Transform::lossyScale() const {
    if (!parentTransform) return localScl;
    Vector3 p = parentTransform->lossyScale();
    return {p.x * localScl.x, p.y * localScl.y, p.z * localScl.z};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = Apply(local, localScl, localRot, localPos);
    return parentTransform ? parentTransform->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order: ancestors first, then offset, rotation and scale. With
// the numbers from Apply, (5, 2) becomes (0, 2), then (2, 0), then (1, 0).
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parentTransform ? parentTransform->InverseTransformPoint(world) : world;
    p = p - localPos;
    float r = -localRot * Mathf::Deg2Rad;
    float c = std::cos(r), s = std::sin(r);
    Vector3 q{c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    // A zero scale cannot be undone, so that axis gives 0 instead of dividing by zero.
    auto inv = [](float v, float sc) { return sc != 0 ? v / sc : 0.0f; };
    return {inv(q.x, localScl.x), inv(q.y, localScl.y), inv(q.z, localScl.z)};
}

Vector3 Transform::TransformDirection(Vector3 local) const {
    float r = rotation() * Mathf::Deg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {c * local.x - s * local.y, s * local.x + c * local.y, local.z};
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform) return;
    // IsChildOf counts a transform as its own child, so this also refuses parenting to itself.
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // The world pose must be read before the links change, since it depends on the old parent.
    Vector3 worldPos = position();
    float worldRot = rotation();
    Vector3 worldScale = lossyScale();
    GameObject* go = gameObject();
    Scene* scene = go->scene();
    if (parentTransform) {
        std::erase(parentTransform->children, this);
    } else if (scene) {
        std::erase(scene->roots, go);
    }
    parentTransform = newParent;
    if (newParent) {
        newParent->children.push_back(this);
        Scene* target = newParent->gameObject()->scene();
        if (target != scene && scene && target) {
            // Move ownership of the subtree to the parent's scene.
            scene->roots.push_back(go);
            // MoveToScene calls SetParent on an object that still has a parent, so the link is cut
            // for the move and restored afterwards.
            parentTransform = nullptr;
            std::erase(newParent->children, this);
            World::MoveToScene(go, target);
            // MoveToScene lists the object among the target's roots, where a child must not stay.
            std::erase(target->roots, go);
            parentTransform = newParent;
            newParent->children.push_back(this);
        }
    } else if (scene) {
        scene->roots.push_back(go);
    }
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        // A world scale of 6 under a parent scale of 2 is stored as 3. On an axis where the
        // parent's scale is 0, the world scale is stored unchanged.
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3{1, 1, 1};
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScl = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    bool parentActive = !newParent || newParent->gameObject()->activeInHierarchy();
    go->RefreshHierarchyActive(parentActive);
}

// Takes one name per turn: "a/b" looks for child a, then for b below it. The first sibling with a
// matching name wins, with no return to a later one if the rest of the path fails. An empty path
// gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (parentTransform) {
        auto& c = parentTransform->children;
        return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
    }
    if (Scene* s = gameObject()->scene()) {
        auto& r = s->GetRootGameObjects();
        return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
    }
    return 0;
}

void Transform::SetAsLastSibling() {
    if (!parentTransform) return;
    std::erase(parentTransform->children, this);
    parentTransform->children.push_back(this);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == other) return true;
    return false;
}

void Transform::Serialize(Archive& ar) {
    ar.Field("position", localPos);
    ar.Field("rotation", localRot);
    ar.Field("scale", localScl);
}

}  // namespace Engine
