/*
 * Ties a component to its owner and to the callbacks that end with it. Subscriptions collect as
 * bindings through BindToLifetime and run once when the destructor drains them; World handles
 * queued destruction and the enabling of awake behaviours.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/World.h"

namespace Engine {

Component::~Component() {
    EndLifetime();
}

Transform* Component::transform() const {
    return owner ? owner->transform() : nullptr;
}

bool Component::CompareTag(std::string_view tag) const {
    return owner && owner->CompareTag(tag);
}

void Component::BindToLifetime(std::function<void()> onDestroy, std::function<bool()> ended) {
    if (!onDestroy) return;
    // The sweep runs before the new binding is added: 16 held with 10 finished leaves 6, and the
    // next sweep stays at 16; 40 left would move it to 80.
    if (lifetimeEnders.size() >= pruneAt) {
        // Doubling the threshold keeps the sweeps amortized O(1) per binding.
        std::erase_if(lifetimeEnders, [](const LifetimeBinding& b) { return b.ended && b.ended(); });
        pruneAt = std::max<size_t>(16, lifetimeEnders.size() * 2);
    }
    lifetimeEnders.push_back({std::move(onDestroy), std::move(ended)});
}

void Component::EndLifetime() {
    // Enders may bind more (a subscription made while another ends), so drain until empty.
    while (!lifetimeEnders.empty()) {
        // The list is moved out first because an ender that binds again would otherwise grow the
        // vector being walked.
        auto enders = std::move(lifetimeEnders);
        lifetimeEnders.clear();
        for (auto& e : enders) e.onDestroy();
    }
}

void Component::OnDestroyRequested() {
    World::QueueDestroy(this);
}

void Behaviour::setEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    // On an inactive or not yet awoken object only the flag changes.
    if (!owner || !owner->activeInHierarchy() || !awoken) return;
    if (value) {
        World::EnableBehaviour(this);
    } else {
        World::DisableBehaviour(this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return isEnabled && owner && owner->activeInHierarchy();
}

void Behaviour::Serialize(Archive& ar) {
    Component::Serialize(ar);
    ar.Field("enabled", isEnabled);
}

}  // namespace Engine
