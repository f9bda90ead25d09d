#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace Zelk {

// One stretch of text in a single colour (none: the default text colour).
struct RichTextRun {
    std::string text;
    std::optional<Engine::Color> color;
    bool operator==(const RichTextRun&) const = default;
};

// The rich-text markup of log lines: <color=name> or <color=#RRGGBB[AA]> ... </color> (nested),
// and <b>, <i>, <size=N>, which are dropped. Tags that are not understood stay as text.
class RichText {
public:
    // The text split at '\n' into lines of runs; a colour stays open across line breaks.
    static std::vector<std::vector<RichTextRun>> ParseLines(std::string_view text);
    // Names as the markup knows them ("red", "yellow", "lime"...), or "#RRGGBB" / "#RRGGBBAA".
    static std::optional<Engine::Color> ParseColor(std::string_view value);
    // The text without any understood tag.
    static std::string StripTags(std::string_view text);
};

}  // namespace Zelk
