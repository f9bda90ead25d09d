/*
 * Fills a label from the text table once, in Awake; changing textName afterwards does not update
 * the label.
 */
#include "lib/foundation/text/TextHelper.h"

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/ui/Graphic.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/text/TextManager.h"

namespace Zelk::Text {

ENGINE_REGISTER_TYPE(TextHelper)

void TextHelper::Awake() {
    auto* label = GetComponent<Engine::UI::Text>();
    // Without a label the object is only reported, with its path, and the text lookup is skipped.
    if (!label) {
        ZelkDebug::LogWarningFormat("TextHelper on '{0}': no text label on the object", gameObject()->Path());
        return;
    }
    label->text = TextManager::Get(textName);
}

void TextHelper::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("textName", textName);
}

}  // namespace Zelk::Text
