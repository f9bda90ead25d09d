/*
 * Fills the debug menu's tuning page with rows made of getter and setter pairs, so a value row
 * works on the live setting. OnStartup checks the command-line switch first, then debug mode, and
 * only then shows the panel and adds the rows. Play and crane rows go through DebugConsoleOptions,
 * while line rows write to GameConfig directly.
 */
#include "game/debug/DebugMenu.h"

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/GameConfig.h"
#include "game/core/LaunchOptions.h"
#include "game/debug/DebugConsoleOptions.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Plume {

ENGINE_REGISTER_TYPE(DebugMenu)

void DebugMenu::Init() {
    DebugMenuBase::Init();
}

void DebugMenu::AddTuningPage() {
    // The crane and play rows share the console options' getters and setters (and their ranges).
    auto& options = *DebugConsoleOptions::Current();
    const std::string play = AddGroup("Play");
    // The row keeps these functions after this method returns. They hold a plain reference to the
    // options object, so that object must outlive the menu.
    AddBoolContent(
        play, "IsFingerShowed", [&options] { return options.IsFingerShowed(); },
        [&options](bool v) { options.SetIsFingerShowed(v); });
    AddButtonContent(play, "RestartStage", [&options] { options.GameScene(); });

    const std::string crane = AddGroup("Crane");
    AddFloatContent(
        crane, "DescentSpeed", [&options] { return options.DescentSpeed(); },
        [&options](float v) { options.SetDescentSpeed(v); }, 1, 10);
    AddFloatContent(
        crane, "RiseSpeed", [&options] { return options.RiseSpeed(); },
        [&options](float v) { options.SetRiseSpeed(v); }, 1, 10);
    AddIntContent(
        crane, "OpenAngle", [&options] { return options.OpenAngle(); },
        [&options](int v) { options.SetOpenAngle(v); }, 1, 120);
    AddIntContent(
        crane, "CloseAngle", [&options] { return options.CloseAngle(); },
        [&options](int v) { options.SetCloseAngle(v); }, 1, 120);

    const std::string line = AddGroup("Line");
    // Takes a pointer to member so that one helper serves all the line rows. The inner functions
    // outlive this call, so they copy that pointer and ask for GameConfig::Instance() each time
    // they run.
    auto lineValue = [&](const char* name, float GameConfig::LineSettings::*member, float min, float max) {
        AddFloatContent(
            line, name, [member] { return GameConfig::Instance()->Line.*member; },
            [member](float v) { GameConfig::Instance()->Line.*member = v; }, min, max);
    };
    lineValue("DrawingWidth", &GameConfig::LineSettings::DrawingWidth, 0.1f, 2);
    lineValue("DrawStartThreshold", &GameConfig::LineSettings::DrawStartThreshold, 0, 2);
    lineValue("DrawRestartDistance", &GameConfig::LineSettings::DrawRestartDistance, 0, 1);
}

void DebugMenu::OnStartup() {
    if (!LaunchOptions::Current().debugMenu) return;
    if (!Zelk::BasicConfig::DebugModeEnabled()) {
        Engine::Log::Warning("--debug-menu needs debug mode (--debug); the debug menu stays closed");
        return;
    }
    // If Show gives null or a panel of another type, the cast gives null and no rows are added.
    if (auto* menu = dynamic_cast<DebugMenu*>(DebugMenuBase::Show(ResourcePath))) menu->AddTuningPage();
}

}  // namespace Plume

ENGINE_STARTUP(AfterSceneLoad, Plume::DebugMenu::OnStartup)
