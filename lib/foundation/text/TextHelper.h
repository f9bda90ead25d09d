#pragma once
#include <string>

#include "engine/core/Component.h"

namespace Zelk::Text {

// Puts TextManager::Get(textName) into the text label on the same object when the object first
// becomes active.
class TextHelper : public Engine::Behaviour {
    ENGINE_TYPE(TextHelper, Engine::Behaviour, "Zelk.Text.TextHelper")

public:
    std::string textName;

    void Awake() override;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Zelk::Text
