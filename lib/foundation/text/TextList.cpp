/*
 * Maps the text table and its entries to named archive fields, with the base class's fields
 * handled before the list's own.
 */
#include "lib/foundation/text/TextList.h"

namespace Zelk::Text {

ENGINE_REGISTER_TYPE(TextList)

void TextData::Serialize(Engine::Archive& ar) {
    ar.Field("name", name);
    ar.Field("index", index);
}

void TextList::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("textList", textList);
    ar.Field("indexer", indexer);
}

}  // namespace Zelk::Text
