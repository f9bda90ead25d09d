#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace Engine {

enum class LoadSceneMode { Single, Additive };

// Progress of a scene load. Done once the scene's objects are awake and sceneLoaded has run;
// satisfies the task library's awaitable-operation shape (IsDone()).
class AsyncOperation {
public:
    bool IsDone() const { return done; }
    bool isDone() const { return done; }
    float progress() const { return done ? 1.0f : 0.0f; }
    bool Failed() const { return failed; }
    Scene* scene() const { return loadedScene; }
    // Runs once when done (at once if already done).
    void OnCompleted(std::function<void()> fn);

private:
    friend class SceneManager;
    void Finish(Scene* s, bool ok);
    bool done = false;
    bool failed = false;
    Scene* loadedScene = nullptr;
    std::vector<std::function<void()>> callbacks;
};

// Scenes by name: JSON files "scenes/<Name>.json" under the assets folder, with the build order in
// "build.json" ({"scenes": [...]}; the first is the boot scene).
//
// Timing: a load requested during frame N is carried out at the end of frame N. A Single load first
// destroys the objects of every loaded scene (OnDisable, OnDestroy, sceneUnloaded per scene), then
// builds the new scene; its active objects get Awake and OnEnable in file order, then sceneLoaded
// runs, then the operation is done; Start comes in frame N+1. Loads requested while one is carried
// out wait for the next frame's end.
class SceneManager {
public:
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Loads at once (the boot scene before the first frame; tools). Returns null when missing.
    static Scene* LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

    static Scene* GetActiveScene() { return World::ActiveScene(); }
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static std::vector<std::string> BuildScenes();

    static Event<Scene*, LoadSceneMode> sceneLoaded;
    static Event<std::string> sceneUnloaded;  // the scene's name

    // The frame loop's end-of-frame step.
    static void ProcessPending();
    static bool HasPending();
    static void Reset();

    // Among loaded scenes (persistent included, templates never).
    template <typename T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (auto& s : World::Scenes()) {
            if (s->kind() == Scene::Kind::Templates) continue;
            for (GameObject* root : s->GetRootGameObjects())
                if (T* c = root->GetComponentInChildren<T>(includeInactive)) return c;
        }
        return nullptr;
    }
    template <typename T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (auto& s : World::Scenes()) {
            if (s->kind() == Scene::Kind::Templates) continue;
            for (GameObject* root : s->GetRootGameObjects())
                for (T* c : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
        }
        return out;
    }
};

const char* ToString(LoadSceneMode mode);

}  // namespace Engine
