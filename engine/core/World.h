#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace Engine {

// The engine's object world: scenes, the lifecycle queues and the per-frame behaviour lists.
// Used by the frame loop, the scene manager and the object classes; game code uses the
// public classes (GameObject, SceneManager, Object::Destroy) instead. Main thread only.
class World {
public:
    // Fresh world: every scene and object destroyed (no callbacks), queues emptied.
    static void Reset();

    static Scene* ActiveScene();
    static void SetActiveScene(Scene* scene);
    static Scene* PersistentScene();
    static Scene* TemplateScene();
    static const std::vector<std::unique_ptr<Scene>>& Scenes();
    static Scene* CreateScene(const std::string& name, Scene::Kind kind = Scene::Kind::Normal);
    // Destroys every object of the scene now (OnDisable, OnDestroy) and removes it.
    static void UnloadSceneNow(Scene* scene);

    // Places a new object in a scene (roots list) without activating it.
    static GameObject* NewObject(Scene* scene, std::string name);
    // Awake/OnEnable for the subtree if it is active in a live scene; queues Start.
    static void Activate(GameObject* root);
    static void MoveToScene(GameObject* root, Scene* scene);

    // Frame phases, called by the frame loop.
    static void RunStarts();
    static void RunFixedUpdates();
    static void RunUpdates();
    static void RunLateUpdates();
    static void RunGUI();
    // Destroys requested this frame, repeated until none remain.
    static void ProcessDestroys();
    static bool HasPendingDestroys();

    static void DestroyNow(Object* object);
    static size_t UpdateListSize();

    // While alive, nothing wakes: objects being built get their fields before Awake.
    struct ActivationPause {
        ActivationPause();
        ~ActivationPause();
    };

private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class RuntimeAsset;
    static void QueueDestroy(Object* object);
    static void OnComponentAdded(Component* c);
    static void EnableBehaviour(Behaviour* b);
    static void DisableBehaviour(Behaviour* b);
    static void ActivateSubtree(GameObject* go);
    static void DeactivateSubtree(GameObject* go);
    static void DestroyGameObjectNow(GameObject* go);
    static void DestroyComponentNow(Component* c);
    static void RemoveFromScene(GameObject* go, std::vector<std::unique_ptr<GameObject>>& graveyard);
};

}  // namespace Engine
