#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Engine {

// A tiny state machine for simple animations: named states, bool parameters and transitions
// between states on a parameter's value. A state may pose the object (local position and scale
// offsets from where it stood at Awake, eased over `duration` seconds). Transitions are checked
// each Update, once per frame (one transition per frame at most).
class Animator : public Behaviour {
    ENGINE_TYPE(Animator, Behaviour, "Engine.Animator")

public:
    struct State {
        std::string name;
        bool hasPose = false;
        Vector3 positionOffset;  // added to the rest position
        Vector3 scale{1, 1, 1};  // multiplies the rest scale
        float duration = 0.1f;   // seconds to reach the pose
        void Serialize(Archive& ar);
    };
    struct Transition {
        std::string from;  // empty: from any state
        std::string to;
        std::string parameter;
        bool value = true;
        void Serialize(Archive& ar);
    };

    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string defaultState;  // empty: the first state
    std::map<std::string, bool> parameters;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // Jumps to a state now; false (logged) when there is no such state.
    bool Play(const std::string& stateName);
    const std::string& CurrentStateName() const { return current; }
    bool IsInState(const std::string& name) const { return current == name; }

    void Awake() override;
    void Update() override;
    void Serialize(Archive& ar) override;

private:
    const State* Find(const std::string& name) const;
    void Enter(const State& s);

    std::string current;
    bool restTaken = false;
    Vector3 restPosition;
    Vector3 restScale{1, 1, 1};
    Vector3 fromPosition, fromScale{1, 1, 1};
    float poseTime = 0;
    const State* posing = nullptr;
};

}  // namespace Engine
