#pragma once
#include "lib/diagnostics/DebugMenuBase.h"

namespace Plume {

// The game's debug menu (resource "DebugMenu"). Its own set-up adds no rows; `plume --debug-menu`
// (debug mode only) opens it with the tuning page. Main thread only.
class DebugMenu : public Zelk::DebugMenuBase {
    ENGINE_TYPE(DebugMenu, Zelk::DebugMenuBase, "Plume.DebugMenu")

public:
    static constexpr const char* ResourcePath = "DebugMenu";

    void Init() override;
    // Rows that tune the crane and line settings live (and the finger marker, and a restart of the
    // stage), for development. Values go back to the shipped ones when the menu is destroyed.
    void AddTuningPage();

    // Launch entry, after the first scene has loaded: opens the menu when the command line asked.
    static void OnStartup();
};

}  // namespace Plume
