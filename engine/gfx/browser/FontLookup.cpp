// A page has no font configuration: the faces the game draws with ship in its data, cut down to
// the glyphs its texts use, under /fonts/<family without spaces>.ttf.
#include "engine/gfx/FontLookup.h"

#include <sys/stat.h>

namespace Engine::Gfx {

std::string FindFontFile(std::string_view family) {
    if (family.empty()) return "";
    std::string name;
    for (char c : family)
        if (c != ' ') name += c;
    const std::string path = "/fonts/" + name + ".ttf";
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : "";
}

}  // namespace Engine::Gfx
