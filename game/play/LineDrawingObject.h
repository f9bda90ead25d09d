#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/Renderers.h"

namespace Plume::Game {

// The line material of one arm: its colour (the line template gives the edge and the gloss).
struct ArmMaterial {
    Engine::Color color = Engine::Color::white();
    void Serialize(Engine::Archive& ar);
};

// One stroke: a line renderer whose points are the stroke's points.
class LineDrawingObject : public Engine::Behaviour {
    ENGINE_TYPE(LineDrawingObject, Engine::Behaviour, "Plume.Game.LineDrawingObject")

public:
    // Start width from the configuration's drawing width, and the arm's colour.
    void Initialize(const ArmMaterial& material);
    Engine::LineRenderer* LineRenderer() const { return renderer.get(); }
    // The last point of the line ((0, 0, 0) when it has none).
    Engine::Vector3 BeforeLinePosition() const;

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::LineRenderer> renderer;
};

}  // namespace Plume::Game
