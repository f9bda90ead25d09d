#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Transform.h"
#include "lib/foundation/core/StringFormat.h"
#include "lib/foundation/core/TypeFullName.h"

namespace Zelk {

// A pool of copies of one scene object with a component T (T derives from PreloadTemplate<T>),
// made ahead (Load) or on demand (GetTemplate), handed out and given back (Release) instead of
// being made and destroyed each time. The pool lives on the owner, the object the copies are made
// from; each copy knows its owner through `origin`. A copy destroyed elsewhere (in this frame too)
// is dropped from the pool when GetTemplate reaches it. Main thread only.
template <typename T>
class PreloadTemplate : public Engine::Behaviour {
    ENGINE_TYPE(PreloadTemplate<T>, Engine::Behaviour, "Zelk.PreloadTemplate")

public:
    // One pooled copy and whether it is handed out; the copy's object is active exactly then.
    class TemplateStatus {
    public:
        TemplateStatus(T* pooled, bool using_) : pooledObject(pooled), isUsing(using_) {
            if (pooled) pooled->gameObject()->SetActive(isUsing);
        }
        // Destroys the copy's object if it still exists, and forgets it.
        void Unload() {
            if (T* p = pooledObject.get()) Engine::Object::Destroy(p->gameObject());
            pooledObject.reset();
        }
        Engine::Ref<T> pooledObject;
        bool isUsing = false;
    };

    // On a copy: the pool owner it was made from. On the owner: null.
    Engine::Ref<T> origin;

    // Makes `num` copies under `trans` (in use or free), then copies go back to `trans` on release.
    void Load(Engine::Transform* trans, int num, bool isUsing = false) {
        for (int i = 0; i < num; ++i) {
            T* copy = Engine::Instantiate(Self(), trans);
            if (!copy) continue;
            copy->origin = Engine::Ref<T>(Self());
            loadedLists.emplace_back(copy, isUsing);
        }
        parentObj = Engine::Ref<Engine::Transform>(trans);
    }
    void Load(int num, bool isUsing = false) { Load(nullptr, num, isUsing); }

    void SetParentObj(Engine::Transform* trans) { parentObj = Engine::Ref<Engine::Transform>(trans); }

    // The first free copy in creation order, activated; a new one when every copy is in use.
    T* GetTemplate() {
        for (size_t i = 0; i < loadedLists.size();) {
            TemplateStatus& entry = loadedLists[i];
            if (entry.isUsing) {
                ++i;
                continue;
            }
            T* copy = entry.pooledObject.get();
            if (Gone(copy)) {
                loadedLists.erase(loadedLists.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            copy->gameObject()->SetActive(true);
            entry.isUsing = true;
            return copy;
        }
        // Not under parentObj: a copy made on demand stays where the engine puts new objects.
        T* copy = Engine::Instantiate(Self());
        if (!copy) return nullptr;
        copy->gameObject()->setName(StringFormat("{0}({1})", TypeFullName<T>(), loadedLists.size()));
        copy->origin = Engine::Ref<T>(Self());
        loadedLists.emplace_back(copy, true);
        return copy;
    }
    T* GetTemplate(Engine::Vector3 position, float rotation) {
        T* copy = GetTemplate();
        if (copy) {
            copy->transform()->setPosition(position);
            copy->transform()->setRotation(rotation);
        }
        return copy;
    }
    T* GetTemplate(Engine::Transform* trans, bool worldPositionStay = false) {
        T* copy = GetTemplate();
        if (copy) copy->transform()->SetParent(trans, worldPositionStay);
        return copy;
    }

    // Gives this copy back to its pool (nothing on the owner).
    virtual void Release() {
        if (T* owner = origin.get()) owner->PreloadTemplate<T>::Release(Self());
    }
    // Gives `target` back: under parentObj (or the scene's top level), inactive, free.
    void Release(T* target) {
        if (T* owner = origin.get()) {
            owner->PreloadTemplate<T>::Release(target);
            return;
        }
        for (TemplateStatus& entry : loadedLists) {
            T* copy = entry.pooledObject.get();
            if (!copy || copy != target) continue;
            if (Gone(copy)) return;
            copy->transform()->SetParent(parentObj.get());
            copy->gameObject()->SetActive(false);
            entry.isUsing = false;
            return;
        }
    }

    // Destroys every copy and empties the pool.
    void UnloadAll() {
        for (TemplateStatus& entry : loadedLists) entry.Unload();
        loadedLists.clear();
    }

    const std::vector<TemplateStatus>& LoadedLists() const { return loadedLists; }
    Engine::Transform* ParentObj() const { return parentObj.get(); }

protected:
    PreloadTemplate() = default;

    std::vector<TemplateStatus> loadedLists;
    Engine::Ref<Engine::Transform> parentObj;

private:
    T* Self() { return static_cast<T*>(this); }
    // Destroyed, or to be destroyed at the end of this frame: either way no longer the pool's.
    static bool Gone(T* copy) {
        return !copy || copy->IsDestroyRequested() || !copy->gameObject() ||
               copy->gameObject()->IsDestroyRequested();
    }
};

}  // namespace Zelk
