#pragma once
#include <string>
#include <string_view>
#include <type_traits>

namespace Zelk::Text {

class TextList;

// Looks texts up in the table in use: the one given to SetTextData, else the configuration's
// LocalTextList, kept from its first successful read (until the engine is initialized again).
// Problems go to the debug log (ZelkDebug) and give "" or the table's first text, never a throw.
// Main thread only.
class TextManager {
public:
    static constexpr const char* NotFoundMessage =
        "Not found TextList. Please create TextList from ZelkConsoleWindow.";

    // Replaces the table in use (null: back to the configuration's).
    static void SetTextData(TextList* list);

    // The text of the first entry named `textName` (ordinal comparison). An unknown name gives the
    // table's first text, with a warning; no table, or an entry pointing outside the texts, gives ""
    // with an error.
    static std::string Get(std::string_view textName);
    // The text at the position equal to the member's integer value ("" with an error when outside).
    template <typename E>
    requires std::is_enum_v<E>
    static std::string Get(E textType) { return GetAt(static_cast<long long>(textType)); }
    static std::string GetAt(long long position);
};

}  // namespace Zelk::Text
