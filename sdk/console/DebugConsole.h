#pragma once
#include <deque>
#include <string>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Sdk::Console {

// The trigger button's holder, a child of the console's root.
class ConsoleTrigger : public Engine::Behaviour {
    ENGINE_TYPE(ConsoleTrigger, Engine::Behaviour, "Sdk.ConsoleTrigger")

public:
    Engine::Vector2 size{48, 48};  // GUI pixels at scale 1
    void Serialize(Engine::Archive& ar) override;
};

// One page window of the console, made the first time the page opens (a child of the root).
class ConsolePanel : public Engine::Behaviour {
    ENGINE_TYPE(ConsolePanel, Engine::Behaviour, "Sdk.ConsolePanel")

public:
    std::string page;  // "Console" or "Options"
    Engine::Vector2 referenceResolution{800, 600};
    float scale = 1;              // GUI scale of the page, set by whoever prepares it
    bool keepInSafeArea = false;  // lay the page out inside the screen's safe area
    void Serialize(Engine::Archive& ar) override;
};

// The in-game debug console: a trigger button that opens a panel with a log page (the engine's
// log lines) and an options page (the registered option containers), drawn with Dear ImGui.
// Lives on a persistent root object; made by Init, in debug builds only. Main thread only.
class DebugConsole : public Engine::Behaviour {
    ENGINE_TYPE(DebugConsole, Engine::Behaviour, "Sdk.DebugConsole")

public:
    static constexpr const char* RootObjectName = "DebugConsole";
    static constexpr const char* TriggerObjectName = "DebugConsoleTrigger";
    static constexpr size_t MaxLogLines = 500;

    // Makes the console (root and trigger) unless it exists; returns it. The environment variable
    // PLUME_DEBUG_CONSOLE_PAGE (Console or Options) opens that page at once (documentation
    // screenshots).
    static DebugConsole* Init();
    static DebugConsole* Current();

    void ShowPanel(const std::string& page = "Console");
    void HidePanel();
    bool IsPanelVisible() const { return panelVisible; }
    const std::string& CurrentPage() const { return page; }
    const std::deque<std::string>& LogLines() const { return logLines; }

    // The trigger button's rectangle in GUI pixels (origin top-left), inside the safe area.
    Engine::Rect TriggerRect() const;

    ~DebugConsole() override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override;
    bool WantsGUI() const override { return true; }

private:
    ConsolePanel* PanelFor(const std::string& name);
    void DrawLogPage();
    void DrawOptionsPage();

    bool panelVisible = false;
    std::string page = "Console";
    std::deque<std::string> logLines;
    int logListener = 0;
};

}  // namespace Sdk::Console
