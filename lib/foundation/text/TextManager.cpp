#include "lib/foundation/text/TextManager.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/text/TextConfig.h"
#include "lib/foundation/text/TextList.h"

namespace Zelk::Text {

namespace {
Engine::Ref<TextList>& Table() {
    static Engine::Ref<TextList> table;
    return table;
}

const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { Table().reset(); });
    return true;
}();

TextList* CurrentTable() {
    if (TextList* t = Table().get()) return t;
    TextConfig* config = TextConfig::Instance();
    TextList* list = config ? config->LocalTextList() : nullptr;
    // A null result does not count as cached: the check above passes over it, so a failed read is
    // tried again on the next call.
    Table() = list;
    return list;
}

// `asked` names what pointed there, for the message.
std::string TextAt(const TextList& table, long long position, std::string_view asked) {
    const auto& texts = table.Texts();
    if (position < 0 || position >= static_cast<long long>(texts.size())) {
        ZelkDebug::LogErrorFormat("TextManager: {0} points at text {1}, outside the table of {2}", asked,
                                  position, texts.size());
        return {};
    }
    return texts[static_cast<size_t>(position)];
}
}  // namespace

void TextManager::SetTextData(TextList* list) {
    Table() = list;
}

std::string TextManager::Get(std::string_view textName) {
    TextList* table = CurrentTable();
    if (!table) {
        ZelkDebug::LogError(NotFoundMessage);
        return {};
    }
    for (const TextData& entry : table->Indexer()) {
        if (entry.name == textName) return TextAt(*table, entry.index, entry.name);
    }
    ZelkDebug::LogWarningFormat("TextManager: no text is named '{0}'; the first text stands in", textName);
    // An empty table has no position 0, so this path then logs an error after the warning.
    return TextAt(*table, 0, "the first text");
}

std::string TextManager::GetAt(long long position) {
    TextList* table = CurrentTable();
    if (!table) {
        ZelkDebug::LogError(NotFoundMessage);
        return {};
    }
    return TextAt(*table, position, "the enumeration value");
}

}  // namespace Zelk::Text
