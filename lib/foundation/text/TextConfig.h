#pragma once
#include <string>

#include "engine/core/ScriptableObject.h"
#include "lib/foundation/text/TextList.h"

namespace Zelk::Text {

// The text-table configuration asset, resources/Zelk.Text.Config.json:
// {"type": "Zelk.Text.TextConfig", "fields": {"localTextList": {"asset": "data/text/....json"},
//  "mainExcelName": "...", "excelPath": "...", "language": "ja"}}. The spreadsheet fields serve the
// editor tooling only. Owned by the asset database; main thread only.
class TextConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(TextConfig, Engine::ScriptableObject, "Zelk.Text.TextConfig")

public:
    static constexpr const char* ConfigName = "Zelk.Text.Config";

    // Loaded by ConfigName at every call (never cached here); null, logged by the loader, when the
    // resource is missing or of another type.
    static TextConfig* Instance();

    TextList* LocalTextList() const { return localTextList.get(); }
    const std::string& MainExcelName() const { return mainExcelName; }
    const std::string& ExcelPath() const { return excelPath; }
    const std::string& Language() const { return language; }

    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Ref<TextList> localTextList;
    std::string mainExcelName;
    std::string excelPath;
    std::string language;
};

}  // namespace Zelk::Text
