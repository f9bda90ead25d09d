#include "lib/foundation/text/TextConfig.h"

#include "engine/core/Resources.h"

namespace Zelk::Text {

ENGINE_REGISTER_TYPE(TextConfig)

TextConfig* TextConfig::Instance() {
    return Engine::Resources::Load<TextConfig>(ConfigName);
}

void TextConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("localTextList", localTextList);
    ar.Field("mainExcelName", mainExcelName);
    ar.Field("excelPath", excelPath);
    ar.Field("language", language);
}

}  // namespace Zelk::Text
