#include "engine/platform/UrlLauncher.h"

#include <emscripten/emscripten.h>

namespace Engine {

// A new tab with no way back into the game's page.
EM_JS(void, plume_open_tab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });

void LaunchUrl(const std::string& url) {
    plume_open_tab(url.c_str());
}

}  // namespace Engine
