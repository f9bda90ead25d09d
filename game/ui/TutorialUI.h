#pragma once
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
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

// The tutorial's hand says what a touch does now. While the animator is in "TutorialUI" the next
// touch only closes the tutorial, so the hand taps (it presses, a ring spreads from the fingertip,
// it lifts). In "Drawing" a stroke from the hinge draws, so the hand shows one (a drag from the
// hinge outwards, on repeat) until the player's own next touch, then shrinks away. It rests on the
// hinge in any other state.
class TutorialHand : public Engine::Behaviour {
    ENGINE_TYPE(TutorialHand, Engine::Behaviour, "Plume.TutorialHand")

public:
    Engine::Ref<Engine::Animator> animator;
    // The ring the tap spreads (its outline colour's alpha is animated); optional.
    Engine::Ref<Engine::UI::Image> ripple;
    // The line the shown stroke leaves from the hinge to the fingertip (its height is set); optional.
    Engine::Ref<Engine::UI::RectTransform> trail;
    Engine::Vector2 strokeOffset{-90, -160};  // canvas units, from the rest point
    float period = 1.6f;                      // seconds per stroke
    float tapPeriod = 1.2f;                   // seconds per tap

    enum class Gesture { Rest, Tap, Stroke, Gone };
    Gesture CurrentGesture() const { return gesture; }

    void Start() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void Tap(float phase, Engine::UI::RectTransform* rt);
    Engine::Vector2 rest;
    float time = 0;
    std::string lastState;
    Gesture gesture = Gesture::Rest;
    bool fingerUp = false;  // in "Drawing": the tap that closed the tutorial has been lifted
    bool dismissed = false;
    float rippleAlpha = -1;
};

}  // namespace Plume
