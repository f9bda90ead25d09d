#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/GameObject.h"

namespace Sdk::Console {
class ConsolePanel;
}

namespace Plume {

// Prepares the debug console for phone screens: every page the console makes is scaled from a
// 432 x 768 reference to the screen and kept inside the safe area, and the trigger button is
// sized. Debug builds only. Main thread only.
class DebugConsoleSupporter {
public:
    static constexpr const char* RootObjectName = "DebugConsole";
    static constexpr const char* TriggerObjectName = "DebugConsoleTrigger";
    // The immediate-mode console draws above everything; kept for the record of the layer used.
    static constexpr const char* CanvasLayerName = "Default";
    static constexpr float UIScale = 2.5f;  // declared; not applied
    static constexpr Engine::Vector2 Resolution{432, 768};
    static constexpr Engine::Vector2 TriggerSize{72, 72};

    // Launch entry, after the first scene has loaded: in debug builds makes the console and runs
    // Setup; otherwise does nothing.
    static void OnStartup();
    static void Setup();

    void DoSetup();
    void SetupTriggerSize();
    void SetupCanvas(Sdk::Console::ConsolePanel* panel);
    // The scale of a page for the current screen (the shorter side against the reference width).
    static float ScreenScale();

    const std::vector<Engine::Ref<Sdk::Console::ConsolePanel>>& Prepared() const { return canvasScalerList; }

private:
    void Poll();

    Engine::Ref<Engine::GameObject> root;
    std::vector<Engine::Ref<Sdk::Console::ConsolePanel>> canvasScalerList;
    size_t childCount = 0;
    float appliedScale = 0;
};

}  // namespace Plume
