#include "engine/core/SceneManager.h"

#include <optional>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/ObjectBuilder.h"

namespace Engine {

Event<Scene*, LoadSceneMode> SceneManager::sceneLoaded;
Event<std::string> SceneManager::sceneUnloaded;

namespace {
struct Request {
    std::string name;
    LoadSceneMode mode;
    bool unload;
    std::shared_ptr<AsyncOperation> op;
};
std::vector<Request> pending;
}  // namespace

const char* ToString(LoadSceneMode mode) {
    return mode == LoadSceneMode::Single ? "Single" : "Additive";
}

void AsyncOperation::OnCompleted(std::function<void()> fn) {
    if (!fn) return;
    if (done)
        fn();
    else
        callbacks.push_back(std::move(fn));
}

void AsyncOperation::Finish(Scene* s, bool ok) {
    done = true;
    failed = !ok;
    loadedScene = s;
    // Moved out so a callback cannot disturb the list being walked. With done already set, a
    // callback that calls OnCompleted has its function run at once.
    auto cbs = std::move(callbacks);
    callbacks.clear();
    for (auto& cb : cbs) cb();
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    LoadSceneAsync(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    pending.push_back({name, mode, false, op});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    pending.push_back({name, LoadSceneMode::Additive, true, op});
    return op;
}

static void UnloadOne(Scene* scene) {
    // Copied first: the event still needs the name after the scene has been unloaded.
    std::string name = scene->name();
    World::UnloadSceneNow(scene);
    Trace::Emit("sceneUnloaded", {{"scene", name}});
    SceneManager::sceneUnloaded.Invoke(name);
}

Scene* SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    // Scenes of loaded bundles come first, like the build's own.
    nlohmann::json bundled;
    AssetSource* source = AssetDatabase::FindSceneSource(name, bundled);
    std::string path = "scenes/" + name + ".json";
    std::optional<nlohmann::json> doc;
    if (source) {
        doc = std::move(bundled);
        path = source->Describe() + ": scene '" + name + "'";
    } else {
        doc = AssetDatabase::ReadJson(path, false);
    }
    if (!doc) {
        Log::Errorf("Scene '{}' couldn't be loaded: no valid file '{}'", name, path);
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (auto& s : World::Scenes())
            if (s->kind() == Scene::Kind::Normal) old.push_back(s.get());
        for (Scene* s : old) UnloadOne(s);
    }
    Scene* scene = World::CreateScene(name);
    const nlohmann::json objects =
        doc->is_object() && doc->contains("objects") ? (*doc)["objects"] : nlohmann::json::array();
    std::optional<AssetDatabase::SourceScope> scope;
    if (source) scope.emplace(source);
    auto roots = ObjectBuilder::Build(objects, scene, nullptr, path);
    scope.reset();
    if (mode == LoadSceneMode::Single || !World::ActiveScene()) World::SetActiveScene(scene);
    for (GameObject* root : roots) World::Activate(root);
    Trace::Emit("sceneLoaded", {{"scene", name}, {"mode", ToString(mode)}});
    sceneLoaded.Invoke(scene, mode);
    return scene;
}

void SceneManager::ProcessPending() {
    if (pending.empty()) return;
    auto now = std::move(pending);
    pending.clear();
    for (auto& r : now) {
        if (r.unload) {
            Scene* s = GetSceneByName(r.name);
            if (s)
                UnloadOne(s);
            else
                Log::Errorf("Scene '{}' is not loaded and cannot be unloaded", r.name);
            r.op->Finish(nullptr, s != nullptr);
            continue;
        }
        Scene* s = LoadSceneNow(r.name, r.mode);
        r.op->Finish(s, s != nullptr);
    }
}

bool SceneManager::HasPending() {
    return !pending.empty();
}
void SceneManager::Reset() {
    pending.clear();
    sceneLoaded.Clear();
    sceneUnloaded.Clear();
}

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || scene->kind() != Scene::Kind::Normal) return false;
    World::SetActiveScene(scene);
    return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : World::Scenes())
        if (s->kind() != Scene::Kind::Templates && s->name() == name) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() {
    int n = 0;
    for (auto& s : World::Scenes()) n += s->kind() == Scene::Kind::Normal ? 1 : 0;
    return n;
}

Scene* SceneManager::GetSceneAt(int index) {
    // The index counts down on normal scenes only, as the kind test comes first. For index 1 over
    // Normal, Persistent, Normal, the first lowers it to 0, the second is passed over and the
    // third is returned. A negative index gives null.
    for (auto& s : World::Scenes())
        if (s->kind() == Scene::Kind::Normal && index-- == 0) return s.get();
    return nullptr;
}

std::vector<std::string> SceneManager::BuildScenes() {
    std::vector<std::string> out;
    auto doc = AssetDatabase::ReadJson("build.json");
    // On a missing key the non-const lookup yields a null value, which is not an array, so the
    // list stays empty.
    if (doc && doc->is_object() && (*doc)["scenes"].is_array())
        for (auto& s : (*doc)["scenes"])
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

}  // namespace Engine
