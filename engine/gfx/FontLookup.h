#pragma once
#include <string>
#include <string_view>

namespace Engine::Gfx {

// The file of the installed regular face of `family` (for example "VL PGothic"), found through
// fontconfig the way other programs on the machine find it; "" when no installed font has that
// family name (fontconfig's nearest other face is not taken: it may lack the scripts we draw).
std::string FindFontFile(std::string_view family);

}  // namespace Engine::Gfx
