#pragma once
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Engine {

// Position, rotation and scale in the XY plane, with a parent. Rotation is about Z, in degrees,
// counter-clockwise positive (the physics convention); z of the position orders drawing only.
class Transform : public Component {
    ENGINE_TYPE(Transform, Component, "Engine.Transform")

public:
    ~Transform() override;

    Vector3 localPosition() const { return localPos; }
    void setLocalPosition(Vector3 p) { localPos = p; }
    float localRotation() const { return localRot; }  // degrees
    void setLocalRotation(float degrees) { localRot = degrees; }
    Vector3 localScale() const { return localScl; }
    void setLocalScale(Vector3 s) { localScl = s; }

    Vector3 position() const;
    void setPosition(Vector3 p);
    float rotation() const;  // world degrees
    void setRotation(float degrees);
    Vector3 lossyScale() const;
    // World eulerAngles as the designers see them: (0, 0, rotation).
    Vector3 eulerAngles() const { return {0, 0, rotation()}; }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;
    void Translate(Vector3 delta) { setPosition(position() + delta); }
    void Rotate(float degrees) { localRot += degrees; }

    Transform* parent() const { return parentTransform; }
    // worldPositionStays keeps the world pose (as the engine this game was designed on does).
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int i) const { return children.at(i); }
    const std::vector<Transform*>& Children() const { return children; }
    // Slash-separated path of child names below this transform, or null.
    Transform* Find(std::string_view path) const;
    Transform* root();
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;

    void Serialize(Archive& ar) override;

private:
    friend class World;
    Vector3 localPos;
    float localRot = 0;
    Vector3 localScl{1, 1, 1};
    Transform* parentTransform = nullptr;
    std::vector<Transform*> children;
};

}  // namespace Engine
