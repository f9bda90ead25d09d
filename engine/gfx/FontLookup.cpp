/*
 * Asks fontconfig for the nearest regular face, accepts it only if it carries the requested family
 * name, and returns its file with links resolved. Each failure gives an empty string.
 */
#include "engine/gfx/FontLookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <filesystem>

namespace Engine::Gfx {

std::string FindFontFile(std::string_view family) {
    if (family.empty() || !FcInit()) return "";
    const std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return "";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The match is a separate pattern, so the query can go now; the match is freed further down.
    FcPatternDestroy(pattern);
    if (!match) return "";

    std::string file;
    bool sameFamily = false;
    FcChar8* value = nullptr;
    // A face can list several family names, for instance in different languages, so each is tried
    // until one matches or the list ends.
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        sameFamily = strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0;
    // The value points into the match, so it is copied before the match is destroyed.
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        file = reinterpret_cast<const char*>(value);
    FcPatternDestroy(match);
    // The file itself, not a link to it (Debian reaches some faces through /etc/alternatives), so
    // messages name what is read.
    std::error_code ec;
    if (!file.empty()) {
        const std::filesystem::path real = std::filesystem::canonical(file, ec);
        // If the link cannot be resolved, the path fontconfig gave is kept.
        if (!ec) file = real.string();
    }
    return file;
}

}  // namespace Engine::Gfx
