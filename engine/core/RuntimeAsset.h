#pragma once
#include <memory>
#include <utility>

#include "engine/core/Object.h"

namespace Engine {

// Base of assets made while the game runs (textures, sprites, render targets). One made through
// RuntimeAsset::Create belongs to the engine's run-time store until Object::Destroy (carried out at
// the end of the frame, as for scene objects) or Object::DestroyImmediate; every Ref to it then reads
// null. What is never destroyed goes with the run (Runtime::Shutdown). An asset owned elsewhere (an
// asset bundle, a cache) is not in the store: destroying it through Object::Destroy is logged and
// ignored, its owner unloads it. Main thread only.
class RuntimeAsset : public Object {
    ENGINE_TYPE(RuntimeAsset, Object, "Engine.RuntimeAsset")

public:
    // Makes a T in the store and returns it (borrowed: hold a Ref across frames).
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        static_assert(std::is_base_of_v<RuntimeAsset, T>, "only run-time assets go into the store");
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = made.get();
        Adopt(std::move(made));
        return raw;
    }
    // Moves an asset made elsewhere into the store. Null is ignored.
    static RuntimeAsset* Adopt(std::unique_ptr<RuntimeAsset> asset);
    // Whether the store holds this asset.
    static bool InStore(const Object* asset);
    // Assets the store holds.
    static size_t StoreCount();

protected:
    void OnDestroyRequested() override;

private:
    friend class World;
    // Deletes a stored asset now; false (nothing done) when the store does not hold it.
    static bool DestroyStored(Object* asset);
    // Deletes every stored asset (a new run, shutdown).
    static void ClearStore();
};

}  // namespace Engine
