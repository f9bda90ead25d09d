/*
 * Turns scene names into text and back, with ToString as the only table of names.
 */
#include "game/core/SceneName.h"

namespace Plume {

std::string ToString(SceneName name) {
    switch (name) {
        case SceneName::Boot:
            return "Boot";
        case SceneName::MainGame:
            return "MainGame";
        case SceneName::MainGameUi:
            return "MainGameUi";
    }
    return std::to_string(static_cast<int>(name));
}

std::optional<SceneName> ParseSceneName(std::string_view name) {
    // A new member must be listed here too, or its name parses as nullopt.
    for (SceneName s : {SceneName::Boot, SceneName::MainGame, SceneName::MainGameUi})
        if (ToString(s) == name) return s;
    return std::nullopt;
}

}  // namespace Plume
