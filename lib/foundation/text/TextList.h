#pragma once
#include <string>
#include <vector>

#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"

namespace Zelk::Text {

// One name of the table and the position of its text in TextList::Texts.
struct TextData {
    std::string name;
    int index = 0;

    TextData() = default;
    TextData(std::string name, int index) : name(std::move(name)), index(index) {}
    void Serialize(Engine::Archive& ar);
};

// A table of texts and the names that point into it: a data asset
// {"type": "Zelk.Text.TextList", "fields": {"textList": [...], "indexer": [{"name", "index"}]}}.
class TextList : public Engine::ScriptableObject {
    ENGINE_TYPE(TextList, Engine::ScriptableObject, "Zelk.Text.TextList")

public:
    std::vector<std::string>& Texts() { return textList; }
    const std::vector<std::string>& Texts() const { return textList; }
    void SetTexts(std::vector<std::string> texts) { textList = std::move(texts); }
    std::vector<TextData>& Indexer() { return indexer; }
    const std::vector<TextData>& Indexer() const { return indexer; }
    void SetIndexer(std::vector<TextData> entries) { indexer = std::move(entries); }

    void Serialize(Engine::Archive& ar) override;

private:
    std::vector<std::string> textList;
    std::vector<TextData> indexer;
};

}  // namespace Zelk::Text
