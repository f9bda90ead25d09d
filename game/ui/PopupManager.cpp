/*
 * Hands out message boxes copied from two templates under one holder, through a manager that is
 * itself copied from a resource on first request. The manager is kept in one shared reference:
 * Instance returns it while that reference is set and builds a new copy once it reads null. Both
 * getters go through the same copying helper, so a missing template or holder ends in a logged
 * error and a null popup that callers must expect.
 */
#include "game/ui/PopupManager.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Resources.h"
#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(PopupManager)

namespace {
Engine::Ref<PopupManager>& Current() {
    static Engine::Ref<PopupManager> instance;
    return instance;
}

template <typename T>
T* Create(T* original, Engine::Transform* holder) {
    if (!original || !holder) {
        Engine::Log::Error("PopupManager: the popup template or its holder is missing");
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(original->gameObject(), holder);
    if (!copy) return nullptr;
    // Switches the copy on whatever state the template was left in, so a template may be kept
    // inactive in the resource.
    copy->SetActive(true);
    return copy->GetComponent<T>();
}
}  // namespace

PopupManager* PopupManager::Instance() {
    if (PopupManager* m = Current().get()) return m;
    auto* original = Engine::Resources::Load<Engine::GameObject>("PopupManager");
    if (!original) {
        Engine::Log::Error("PopupManager: the resource 'PopupManager' is missing");
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(original);
    PopupManager* m = copy ? copy->GetComponent<PopupManager>() : nullptr;
    if (!m) {
        Engine::Log::Error("PopupManager: the resource 'PopupManager' has no Plume.PopupManager");
        // The copy is already in the scene at this point; without this it would stay there unused
        // after each failed call.
        if (copy) Engine::Object::Destroy(copy);
        return nullptr;
    }
    // Without a holder set in the template, the child named Holder is the holder.
    if (!m->popupHolderTr) {
        if (Engine::Transform* holder = copy->transform()->Find("Holder")) m->popupHolderTr = holder;
    }
    Engine::DontDestroyOnLoad(copy);
    // Stored after the checks have passed, so a failed call leaves the reference empty and the
    // next one loads again.
    Current() = m;
    return m;
}

OkPopup* PopupManager::GetOkPopup() {
    return Create(okPopupTemplate.get(), popupHolderTr.get());
}
YesNoPopup* PopupManager::GetYesNoPopup() {
    return Create(yesNoPopupTemplate.get(), popupHolderTr.get());
}

void PopupManager::DeleteAll() {
    auto* holder = popupHolderTr.get();
    if (!holder) return;
    for (Engine::Transform* child : holder->Children()) Engine::Object::Destroy(child->gameObject());
}

void PopupManager::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("popupHolderTr", popupHolderTr);
    ar.Field("okPopupTemplate", okPopupTemplate);
    ar.Field("yesNoPopupTemplate", yesNoPopupTemplate);
}

}  // namespace Plume
