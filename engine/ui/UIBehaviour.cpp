#include "engine/ui/UIBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(UIBehaviour)

void UIBehaviour::Awake() {
    // Interface pieces need a rectangle; one written in the template wins.
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* UIBehaviour::rectTransform() const {
    return GetComponent<RectTransform>();
}

}  // namespace Engine::UI
