/*
 * Holds the points of one stroke in a line renderer: Initialize styles it for its arm, and the
 * drawing code then appends points to it directly.
 */
#include "game/play/LineDrawingObject.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "game/core/GameConfig.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(LineDrawingObject)

void ArmMaterial::Serialize(Engine::Archive& ar) {
    ar.Field("color", color);
}

void LineDrawingObject::Initialize(const ArmMaterial& material) {
    Engine::LineRenderer* line = renderer.get();
    // An assigned renderer wins over one found on this object. With neither, the stroke stays
    // unstyled and LineRenderer() returns null.
    if (!line) line = GetComponent<Engine::LineRenderer>();
    if (!line) {
        Engine::Log::Error("LineDrawingObject: no line renderer on " + gameObject()->Path());
        return;
    }
    renderer = line;
    line->startWidth = GameConfig::Instance()->Line.DrawingWidth;
    line->color = material.color;
}

Engine::Vector3 LineDrawingObject::BeforeLinePosition() const {
    Engine::LineRenderer* line = renderer.get();
    // Covers a line that was never given a renderer as well as one without points.
    if (!line || line->positions.empty()) return {};
    return line->positions.back();
}

void LineDrawingObject::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("renderer", renderer);
}

}  // namespace Plume::Game
