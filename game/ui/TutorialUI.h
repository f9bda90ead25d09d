#pragma once
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace Plume {

// The drawing tutorial: an animated hand over the crane, and objects shown during its intro.
class TutorialUI : public Engine::Behaviour {
    ENGINE_TYPE(TutorialUI, Engine::Behaviour, "Plume.TutorialUI")

public:
    Engine::Ref<Engine::UI::RectTransform> rectTr;
    Engine::Ref<Engine::Camera> uiCamera;
    Engine::Ref<Engine::Animator> animator;
    std::vector<Engine::Ref<Engine::GameObject>> hideObjects;

    // Restarts the "TutorialUI" animation and shows the hide objects, also when hiding.
    void SetActive(bool isActive);
    void EndAnimation();
    // Puts the tutorial over the crane (its point 430 canvas units above the crane's screen point).
    void SetPosition(Engine::Transform* craneTr, Engine::Camera* mainCamera);

    void Serialize(Engine::Archive& ar) override;
};

// Moves the tutorial's hand along the stroke while the animator is in "TutorialUI" (a drag from
// the hinge outwards, on repeat); the hand rests on the hinge in any other state.
class TutorialHand : public Engine::Behaviour {
    ENGINE_TYPE(TutorialHand, Engine::Behaviour, "Plume.TutorialHand")

public:
    Engine::Ref<Engine::Animator> animator;
    Engine::Vector2 strokeOffset{-90, -160};  // canvas units, from the rest point
    float period = 1.6f;                      // seconds per stroke

    void Start() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Vector2 rest;
    float time = 0;
    std::string lastState;
};

}  // namespace Plume
