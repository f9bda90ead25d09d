/*
 * Runs a small state machine that eases its object's local position and scale. Awake records the
 * rest pose and takes up the starting state, Update follows at most one transition and then
 * advances the running ease, and Play enters a state directly. Play and Update both go through
 * Enter, which stores where the ease begins and points posing at an element of states, so that
 * vector must not be reallocated or reordered while an ease runs.
 */
#include "engine/anim/Animator.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"

namespace Engine {

ENGINE_REGISTER_TYPE(Animator)

void Animator::State::Serialize(Archive& ar) {
    ar.Field("name", name);
    ar.Field("hasPose", hasPose);
    ar.Field("positionOffset", positionOffset);
    ar.Field("scale", scale);
    ar.Field("duration", duration);
}

void Animator::Transition::Serialize(Archive& ar) {
    ar.Field("from", from);
    ar.Field("to", to);
    ar.Field("parameter", parameter);
    ar.Field("value", value);
}

void Animator::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("states", states);
    ar.Field("transitions", transitions);
    ar.Field("defaultState", defaultState);
    ar.Field("parameters", parameters);
}

void Animator::SetBool(const std::string& name, bool value) {
    parameters[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
    // A lookup with find adds no entry to the map; an unset parameter reads as false, so a
    // transition waiting for false matches it.
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (const State& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Awake() {
    // Taken once: on a second Awake of a posed object, an offset of -0.2 from y = 1 would be
    // applied to 0.8 and give 0.6.
    if (!restTaken) {
        restPosition = transform()->localPosition();
        restScale = transform()->localScale();
        restTaken = true;
    }
    const std::string& first =
        !defaultState.empty() ? defaultState : (states.empty() ? current : states.front().name);
    if (const State* s = Find(first)) {
        current = s->name;
        if (s->hasPose) {
            // The default pose holds from the first frame, without easing in.
            transform()->setLocalPosition(restPosition + s->positionOffset);
            transform()->setLocalScale(
                {restScale.x * s->scale.x, restScale.y * s->scale.y, restScale.z * s->scale.z});
        }
    }
}

bool Animator::Play(const std::string& stateName) {
    const State* s = Find(stateName);
    if (!s) {
        Log::Errorf("Animator on '{}': no state '{}'", gameObject() ? gameObject()->name() : "", stateName);
        return false;
    }
    Enter(*s);
    return true;
}

void Animator::Enter(const State& s) {
    current = s.name;
    // Without a pose only the name changes, and an ease already running carries on to its own
    // target.
    if (!s.hasPose || !transform()) return;
    fromPosition = transform()->localPosition();
    fromScale = transform()->localScale();
    poseTime = 0;
    posing = &s;
}

void Animator::Update() {
    for (const Transition& t : transitions) {
        if (!t.from.empty() && t.from != current) continue;
        // Entering the current state again each frame would keep resetting poseTime, and the ease
        // would not finish.
        if (t.to == current) continue;
        if (GetBool(t.parameter) != t.value) continue;
        if (const State* s = Find(t.to)) {
            Enter(*s);
            break;
        }
    }
    if (!posing) return;
    poseTime += Time::deltaTime();
    // With a duration of 0.1 and 0.025 s elapsed, k is 0.25, so y easing from 1 to 0.8 stands at
    // 0.95. A duration of 0 arrives at once.
    float k = posing->duration > 0 ? Mathf::Clamp01(poseTime / posing->duration) : 1.0f;
    Vector3 targetPos = restPosition + posing->positionOffset;
    Vector3 targetScale{restScale.x * posing->scale.x, restScale.y * posing->scale.y,
                        restScale.z * posing->scale.z};
    transform()->setLocalPosition(Vector3::Lerp(fromPosition, targetPos, k));
    transform()->setLocalScale(Vector3::Lerp(fromScale, targetScale, k));
    if (k >= 1) posing = nullptr;
}

}  // namespace Engine
