/*
 * Builds the solid part of an arm one segment at a time. Initialize() must supply the arm roots
 * first; each GenerateCollider() call then copies the template under one root, fits it to the
 * line's last two points and remembers its collider until Clear().
 */
#include "game/play/LineColliderGenerator.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderers.h"
#include "game/core/GameConfig.h"
#include "game/play/LineDrawingObject.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(LineColliderGenerator)

void LineColliderGenerator::Initialize(Engine::Transform* armL, Engine::Transform* armR) {
    armRootL = armL;
    armRootR = armR;
}

void LineColliderGenerator::GenerateCollider(LineDrawingObject* lineObject, bool isLeft) {
    Engine::LineRenderer* line = lineObject ? lineObject->LineRenderer() : nullptr;
    if (!line || line->positionCount() < 2) return;
    Engine::GameObject* tmpl = colliderTemplate.get();
    Engine::Transform* parent = isLeft ? armRootL.get() : armRootR.get();
    if (!tmpl || !parent) {
        Engine::Log::Error("LineColliderGenerator: no collider template or arm root");
        return;
    }
    const Engine::Vector3 a = line->positions[line->positions.size() - 2];
    const Engine::Vector3 b = line->positions.back();
    Engine::GameObject* box = Engine::Instantiate(tmpl, parent);
    if (!box) return;
    // A box without a collider is still placed and scaled below, but it does not enter the list.
    if (auto* c = box->GetComponent<Engine::Collider>()) currentColliders.emplace_back(c);

    // A vertical segment would divide by zero, so it gets 90 degrees directly. From (0, 0) to
    // (0.3, 0.3) the slope is 1, which gives 45 degrees, length 0.4243 and a centre at (0.15,
    // 0.15).
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The arctangent of the slope: -90..90 degrees, so either direction gives the same box.
    const float degrees = dx == 0 ? 90.0f : std::atan(dy / dx) * 57.29578f;
    const float length = std::sqrt(dx * dx + dy * dy);
    const Engine::Vector3 tmplScale = tmpl->transform()->localScale();
    Engine::Transform* t = box->transform();
    t->setPosition({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
    t->setRotation(degrees);
    t->setLocalScale({tmplScale.x * length, GameConfig::Instance()->Line.DrawingWidth * 0.8f, tmplScale.z});
}

void LineColliderGenerator::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("colliderTemplate", colliderTemplate);
}

}  // namespace Plume::Game
