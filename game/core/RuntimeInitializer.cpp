/*
 * Fetches the start-up list by its address before the first scene and turns its templates into
 * objects that outlive scene changes. The load may finish later, so the static handle holds the
 * subscription until the list or an error arrives.
 */
#include "game/core/RuntimeInitializer.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/assets/AddressableAssetManager.h"
#include "game/core/AssetPath.h"
#include "game/core/InitializeObjectData.h"

namespace Plume {

const std::string RuntimeInitializer::Asset_Path =
    AssetPath::ScriptableObject::Common("Initialize Object Data");

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    // A repeated call drops the load still pending, so its list is not instantiated as well.
    if (disposable) {
        disposable->Dispose();
        disposable.reset();
    }
    // The subscription may finish inside Subscribe's caller frame pump; keep it only while pending.
    auto finished = std::make_shared<bool>(false);
    auto subscription =
        AddressableAssetManager::LoadAsObservable<InitializeObjectData>(Asset_Path)
            .Subscribe(
                [finished](InitializeObjectData* data) {
                    const auto count = data ? data->InitializeObjectList().size() : 0;
                    // Traced before the switch is checked, so a list that is turned off still
                    // shows its size; a null result counts as 0.
                    Engine::Trace::Emit("startupListLoaded", {{"count", count}});
                    if (data && data->IsLoad()) CreateInstance(data->InitializeObjectList());
                    *finished = true;
                    if (disposable) {
                        // Moving the handle out first leaves the static member empty while Dispose
                        // runs. If the list arrives inside Subscribe, the member is still empty
                        // and this block is skipped.
                        auto d = std::move(disposable);
                        d->Dispose();
                    }
                },
                [finished](std::exception_ptr) {
                    // Without the list there is no scene loader: say so, since the boot stops here.
                    Engine::Log::Error("The start-up object list '" + Asset_Path +
                                       "' could not be loaded; the game cannot leave the boot scene");
                    *finished = true;
                    disposable.reset();
                });
    if (!*finished) disposable = subscription;
}

void RuntimeInitializer::CreateInstance(const std::vector<Engine::Ref<Engine::GameObject>>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        Engine::GameObject* original = list[i].get();
        if (!original) {
            Engine::Log::Error("The start-up object list '" + Asset_Path + "' has no template at entry " +
                               std::to_string(i));
            // An empty entry costs one log line; the templates after it are still created.
            continue;
        }
        Engine::Transform* t = original->transform();
        // The copy takes the template's position and its z angle; the x and y angles are not
        // passed on.
        Engine::GameObject* copy = Engine::Instantiate(original, t->position(), t->eulerAngles().z);
        if (!copy) continue;
        Engine::DontDestroyOnLoad(copy);
        Engine::Trace::Emit("persistentCreated", {{"name", copy->name()}});
    }
}

}  // namespace Plume

ENGINE_STARTUP(BeforeSceneLoad, Plume::RuntimeInitializer::InitializeBeforeSceneLoad)
