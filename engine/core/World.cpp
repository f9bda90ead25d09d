/*
 * Runs the life of scenes, game objects and behaviours: creation, activation, per-frame callbacks
 * and destruction. It all works on one State reached through S(), where scenes own the objects
 * while the update list, start queue and destroy queue only refer to them. A behaviour gets Awake
 * and OnEnable on activation, waits in the start queue for a later frame, and can join the update
 * list once Start has run. QueueDestroy only records an object; ProcessDestroys deletes it and
 * then compacts the update list. Callbacks may re-enter these functions, so the loops around them
 * go by index, over copies or through Ref handles.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <exception>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/RuntimeAsset.h"

namespace Engine {
namespace {

struct PendingStart {
    // A Ref, because the behaviour may be destroyed while it waits; RunStarts drops entries whose
    // Ref gives null.
    Ref<Behaviour> behaviour;
    int64_t frame;  // queued during this frame; starts on a later one
};

struct State {
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    Scene* templates = nullptr;
    int nextSceneHandle = 1;
    // `live` mirrors the behaviour's enabled state, so the per-frame loops skip disabled ones
    // without touching them.
    struct Entry {
        // Null once the behaviour is destroyed. The entry stays until ProcessDestroys compacts the
        // list, so the updateSlot indices of the others remain right.
        Behaviour* b;
        bool live;
    };
    std::vector<Entry> updateList;
    bool updateListDirty = false;
    std::vector<PendingStart> starts;
    std::vector<Ref<Object>> destroyQueue;
};
// A depth count, so nested pauses work and activation resumes when the last one ends. It sits
// outside State, so Reset does not change it.
int activationPaused = 0;

State& S() {
    static State s;
    return s;
}

// Callbacks into game code never take the loop down: the error is logged and the frame goes on.
template <typename F>
void Guarded(Behaviour* b, const char* what, F&& f) {
    RunGuarded(std::forward<F>(f), [&] {
        return fmt::format("{} of {} on '{}'", what, b->GetType().fullName, b->gameObject()->name());
    });
}

}  // namespace

// Hands ownership to the graveyard, so the object lives until the caller clears that. The last
// entry fills the gap, so order is not kept: removing A from [A, B, C] leaves [C, B].
void World::RemoveFromScene(GameObject* go, std::vector<std::unique_ptr<GameObject>>& graveyard) {
    Scene* scene = go->scene();
    if (!scene) return;
    auto& objs = scene->objects;
    for (size_t i = 0; i < objs.size(); ++i) {
        if (objs[i].get() == go) {
            graveyard.push_back(std::move(objs[i]));
            objs[i] = std::move(objs.back());
            objs.pop_back();
            break;
        }
    }
    std::erase(scene->roots, go);
}

void World::Reset() {
    State& s = S();
    // Delete without callbacks: a reset is a teardown, not a game event.
    for (auto& scene : s.scenes) {
        for (auto& go : scene->objects) {
            // Objects are deleted in list order, not by hierarchy, so the links between transforms
            // are cut first.
            go->xform->children.clear();
            go->xform->parentTransform = nullptr;
        }
        scene->roots.clear();
        scene->objects.clear();
    }
    RuntimeAsset::ClearStore();
    // Drops the queues and the update list together with the scenes, since their entries refer to
    // objects just deleted. No scene is active until a Normal one is created.
    s = State{};
    s.persistent = CreateScene("DontDestroyOnLoad", Scene::Kind::Persistent);
    s.templates = CreateScene("Templates", Scene::Kind::Templates);
}

Scene* World::ActiveScene() {
    return S().active;
}
void World::SetActiveScene(Scene* scene) {
    if (scene && scene->kind() == Scene::Kind::Normal) S().active = scene;
}
Scene* World::PersistentScene() {
    // The first call sets up the built-in scenes through Reset, which starts from an empty state.
    if (!S().persistent) Reset();
    return S().persistent;
}
Scene* World::TemplateScene() {
    if (!S().templates) Reset();
    return S().templates;
}
const std::vector<std::unique_ptr<Scene>>& World::Scenes() {
    return S().scenes;
}

Scene* World::CreateScene(const std::string& name, Scene::Kind kind) {
    State& s = S();
    s.scenes.push_back(std::make_unique<Scene>(name, kind, s.nextSceneHandle++));
    Scene* scene = s.scenes.back().get();
    if (kind == Scene::Kind::Normal && !s.active) s.active = scene;
    return scene;
}

void World::UnloadSceneNow(Scene* scene) {
    if (!scene) return;
    // A copy, because destroying a root removes it from scene->roots. The scene is still listed
    // during this loop, so OnDestroy callbacks can use it.
    auto roots = scene->roots;
    for (GameObject* root : roots) DestroyGameObjectNow(root);
    scene->loaded = false;
    State& s = S();
    if (s.active == scene) s.active = nullptr;
    std::erase_if(s.scenes, [&](auto& p) { return p.get() == scene; });
    // Falls back to the earliest created Normal scene that remains. With none left, active stays
    // null and NewObject makes an "Untitled" scene when it needs one.
    if (!s.active)
        for (auto& sc : s.scenes)
            if (sc->kind() == Scene::Kind::Normal) {
                s.active = sc.get();
                break;
            }
}

// The new object starts as a root of its scene and is not activated here; that is left to
// Activate.
GameObject* World::NewObject(Scene* scene, std::string name) {
    if (!scene) scene = ActiveScene();
    if (!scene) scene = CreateScene("Untitled");
    auto go = std::make_unique<GameObject>();
    go->setName(std::move(name));
    go->ownerScene = scene;
    GameObject* raw = go.get();
    scene->objects.push_back(std::move(go));
    scene->roots.push_back(raw);
    return raw;
}

void World::Activate(GameObject* root) {
    if (!root || !root->scene() || root->scene()->kind() == Scene::Kind::Templates) return;
    Transform* parent = root->transform()->parent();
    bool parentActive = !parent || parent->gameObject()->activeInHierarchy();
    // Under an inactive parent nothing happens yet; activating the parent later reaches this
    // object through its children.
    if (parentActive && root->activeSelf()) ActivateSubtree(root);
}

// While one of these exists, ActivateSubtree and OnComponentAdded do nothing. Ending the pause
// does not catch up on what was skipped, so the objects built meanwhile need a call to Activate.
World::ActivationPause::ActivationPause() {
    ++activationPaused;
}
World::ActivationPause::~ActivationPause() {
    --activationPaused;
}

void World::ActivateSubtree(GameObject* go) {
    if (activationPaused > 0) return;
    if (go->hierarchyActive || !go->selfActive || go->IsDestroyRequested()) return;
    // Set before the callbacks, so a nested call for the same object returns at the check above.
    go->hierarchyActive = true;
    // Index loop: Awake may add components.
    for (size_t i = 0; i < go->components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go->components[i].get());
        if (!b || b->IsDestroyRequested()) continue;
        if (!b->awoken) {
            // Set before the call, so Awake runs at most once even if it re-enters or throws. It
            // runs for disabled behaviours too; only OnEnable depends on isEnabled.
            b->awoken = true;
            Guarded(b, "Awake", [&] { b->Awake(); });
        }
        if (b->isEnabled && go->hierarchyActive) EnableBehaviour(b);
    }
    if (!go->hierarchyActive) return;  // deactivated by its own Awake/OnEnable
    // A copy, because callbacks may add or reparent children during the loop.
    auto children = go->transform()->Children();
    for (Transform* child : children) ActivateSubtree(child->gameObject());
}

// Works from the leaves up, the reverse of ActivateSubtree. The object already counts as inactive
// when its own OnDisable callbacks run.
void World::DeactivateSubtree(GameObject* go) {
    if (!go->hierarchyActive) return;
    auto children = go->transform()->Children();
    for (Transform* child : children) DeactivateSubtree(child->gameObject());
    go->hierarchyActive = false;
    for (size_t i = 0; i < go->components.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(go->components[i].get())) DisableBehaviour(b);
}

void World::EnableBehaviour(Behaviour* b) {
    // enabledCalled pairs the callbacks: OnEnable cannot run twice without an OnDisable between
    // them.
    if (b->enabledCalled) return;
    b->enabledCalled = true;
    if (b->updateSlot >= 0) S().updateList[b->updateSlot].live = true;
    Guarded(b, "OnEnable", [&] { b->OnEnable(); });
    // startQueued keeps a behaviour that is switched off and on before its Start from being queued
    // twice.
    if (!b->started && !b->startQueued) {
        b->startQueued = true;
        S().starts.push_back({Ref<Behaviour>(b), Time::frameCount()});
    }
}

void World::DisableBehaviour(Behaviour* b) {
    if (!b->enabledCalled) return;
    b->enabledCalled = false;
    if (b->updateSlot >= 0) S().updateList[b->updateSlot].live = false;
    Guarded(b, "OnDisable", [&] { b->OnDisable(); });
}

// Wakes a behaviour added to an object that is already active; on an inactive one, ActivateSubtree
// does it later. If Awake adds a component during ActivateSubtree, it is woken here at once, and
// the loop there then finds awoken and enabledCalled set and does not repeat the callbacks.
void World::OnComponentAdded(Component* c) {
    GameObject* go = c->gameObject();
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b || !go->hierarchyActive || activationPaused > 0) return;
    b->awoken = true;
    Guarded(b, "Awake", [&] { b->Awake(); });
    if (b->isEnabled && go->hierarchyActive && !b->IsDestroyRequested()) EnableBehaviour(b);
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    if (!root || !scene || root->scene() == scene) return;
    // Only a root can change scene by itself, so a child is detached first and keeps its world
    // pose.
    if (root->transform()->parent()) root->transform()->SetParent(nullptr, true);
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        subtree.push_back(g);
        for (Transform* c : g->transform()->Children()) stack.push_back(c->gameObject());
    }
    Scene* from = root->scene();
    std::erase(from->roots, root);
    for (GameObject* g : subtree) {
        auto& objs = from->objects;
        auto it = std::find_if(objs.begin(), objs.end(), [&](auto& p) { return p.get() == g; });
        if (it != objs.end()) {
            // Only the owning pointer moves, not the object, so raw pointers to it remain valid.
            scene->objects.push_back(std::move(*it));
            *it = std::move(objs.back());
            objs.pop_back();
        }
        g->ownerScene = scene;
    }
    scene->roots.push_back(root);
}

void World::RunStarts() {
    State& s = S();
    if (s.starts.empty()) return;
    const int64_t frame = Time::frameCount();
    std::vector<PendingStart> now;
    std::vector<PendingStart> later;
    // A behaviour queued in frame 10 is kept back if this runs again in frame 10, and starts in
    // frame 11.
    for (auto& p : s.starts) (p.frame < frame ? now : later).push_back(p);
    // Stored before any Start runs, so behaviours queued by those callbacks land in the new list.
    s.starts = std::move(later);
    for (auto& p : now) {
        Behaviour* b = p.behaviour.get();
        if (!b) continue;
        // Cleared before the checks below, so a behaviour passed over while inactive can be queued
        // again by EnableBehaviour.
        b->startQueued = false;
        if (b->started || b->IsDestroyRequested()) continue;
        if (!b->isActiveAndEnabled()) continue;  // queued again when next enabled
        b->started = true;
        Guarded(b, "Start", [&] { b->Start(); });
        // Behaviours with no per-frame hook of their own stay out of the frame's lists.
        if (b->updateSlot < 0 && !b->IsDestroyRequested() && b->GetType().runsEachFrame) {
            // The slot is the index of the entry pushed next. Joining only after Start means
            // Update cannot come first, and enabledCalled covers a Start that disabled its own
            // behaviour.
            b->updateSlot = static_cast<int>(s.updateList.size());
            s.updateList.push_back({b, b->enabledCalled});
        }
    }
}

void World::RunFixedUpdates() {
    auto& list = S().updateList;
    // The count is fixed up front, so entries added during the pass wait for the next one.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Also skips destroyed behaviours, whose entries hold null and are not live.
        if (!list[i].live) continue;
        if (i + 4 < n) __builtin_prefetch(list[i + 4].b);
        Behaviour* b = list[i].b;
        Guarded(b, "FixedUpdate", [&] { b->FixedUpdate(); });
    }
}

void World::RunUpdates() {
    auto& list = S().updateList;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Read again on each turn, so a behaviour disabled earlier in this pass is skipped in the
        // same pass.
        if (!list[i].live) continue;
        if (i + 4 < n) __builtin_prefetch(list[i + 4].b);
        Behaviour* b = list[i].b;
        Guarded(b, "Update", [&] { b->Update(); });
    }
}

void World::RunLateUpdates() {
    auto& list = S().updateList;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (!list[i].live) continue;
        if (i + 4 < n) __builtin_prefetch(list[i + 4].b);
        Behaviour* b = list[i].b;
        Guarded(b, "LateUpdate", [&] { b->LateUpdate(); });
    }
}

void World::RunGUI() {
    auto& list = S().updateList;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i].b;
        // live must be tested first, because WantsGUI cannot be called on the null of a destroyed
        // entry.
        if (list[i].live && b->WantsGUI()) Guarded(b, "OnGUI", [&] { b->OnGUI(); });
    }
}

void World::QueueDestroy(Object* object) {
    S().destroyQueue.push_back(Ref<Object>(object));
}
bool World::HasPendingDestroys() {
    return !S().destroyQueue.empty();
}

void World::ProcessDestroys() {
    State& s = S();
    // Callbacks may queue further objects, which the next round handles. The limit of 64 rounds
    // stops an endless chain, and whatever is left waits for the next call.
    for (int guard = 0; guard < 64 && !s.destroyQueue.empty(); ++guard) {
        auto queue = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        for (auto& ref : queue)
            if (Object* o = ref.get()) DestroyNow(o);
    }
    if (s.updateListDirty) {
        // Compacting shifts indices, so the slots are numbered again: [A, null, C] becomes [A, C]
        // and C goes from slot 2 to 1.
        std::erase_if(s.updateList, [](const State::Entry& e) { return e.b == nullptr; });
        for (size_t i = 0; i < s.updateList.size(); ++i) s.updateList[i].b->updateSlot = static_cast<int>(i);
        s.updateListDirty = false;
    }
}

// DestroyStored does its work inside the condition, so its branch is empty; an object that none of
// the branches takes is logged and left alone.
void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyGameObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(c);
    } else if (RuntimeAsset::DestroyStored(object)) {
    } else if (object) {
        Log::Errorf("Destroy: {} '{}' is not owned by a scene", object->GetType().fullName, object->name());
    }
}

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    // Other code here uses go->transform() without a null check, so an object must keep its
    // Transform as long as it lives.
    if (dynamic_cast<Transform*>(c)) {
        Log::Errorf("Destroy: the Transform of '{}' cannot be destroyed", go ? go->name() : "");
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // OnDisable comes before OnDestroy, and a behaviour that never had Awake gets no
        // OnDestroy.
        DisableBehaviour(b);
        if (b->awoken) Guarded(b, "OnDestroy", [&] { b->OnDestroy(); });
        if (b->updateSlot >= 0) {
            // Emptied rather than erased, since erasing would shift the other slots, perhaps in
            // the middle of an update pass.
            S().updateList[b->updateSlot] = {nullptr, false};
            b->updateSlot = -1;
            S().updateListDirty = true;
        }
    }
    c->EndLifetime();
    if (go) {
        auto& comps = go->components;
        auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
        if (it != comps.end()) {
            auto keep = std::move(*it);  // deleted after the erase, so the vector never sees a dangling entry
            comps.erase(it);
        }
    }
}

// Works in phases: OnDisable for the subtree, gathering, OnDestroy, then unlinking and deletion.
// No object is deleted here before the OnDestroy callbacks have finished.
void World::DestroyGameObjectNow(GameObject* root) {
    // Callbacks may destroy other objects or add children, so gather first and re-check liveness.
    DeactivateSubtree(root);
    std::vector<Ref<GameObject>> order;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroyRequested = true;
        // A parent is always added before its descendants, so OnDestroy goes from the top down and
        // the reverse walk below meets children first.
        order.push_back(Ref<GameObject>(g));
        for (Transform* c : g->transform()->Children()) stack.push_back(c->gameObject());
    }
    State& s = S();
    for (auto& ref : order) {
        GameObject* g = ref.get();
        if (!g) continue;
        for (size_t i = 0; i < g->components.size(); ++i) {
            Component* c = g->components[i].get();
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                if (b->awoken) Guarded(b, "OnDestroy", [&] { b->OnDestroy(); });
                if (b->updateSlot >= 0) {
                    s.updateList[b->updateSlot] = {nullptr, false};
                    b->updateSlot = -1;
                    s.updateListDirty = true;
                }
            }
            g->components[i]->EndLifetime();
        }
    }
    // A callback may already have destroyed the root, and then there is nothing left to detach.
    if (!order.front().get()) return;
    root->transform()->SetParent(nullptr, true);
    // Delete leaves first; children never outlive their parent's transform.
    std::vector<std::unique_ptr<GameObject>> graveyard;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = it->get();
        if (!g) continue;
        Transform* t = g->transform();
        if (t->parentTransform) std::erase(t->parentTransform->children, t);
        t->parentTransform = nullptr;
        // Children added by callbacks after the gathering are not in order, so their links are cut
        // here to avoid pointing at a deleted parent.
        for (Transform* c : t->children) c->parentTransform = nullptr;
        t->children.clear();
        RemoveFromScene(g, graveyard);
    }
    // Deletion comes last, when no scene list or transform link refers to these objects.
    graveyard.clear();
}

size_t World::UpdateListSize() {
    return S().updateList.size();
}

}  // namespace Engine
