#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Plume {

// The game's scenes; each engine scene is named exactly after its member.
enum class SceneName : int { Boot = 0, MainGame = 1, MainGameUi = 2 };

std::string ToString(SceneName name);
// The member of that exact name, if any.
std::optional<SceneName> ParseSceneName(std::string_view name);

}  // namespace Plume
