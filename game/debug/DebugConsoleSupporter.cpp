/*
 * Fits the debug console to the screen. OnStartup makes the console first, because DoSetup looks
 * up its root object by name; DoSetup then prepares the pages that exist and sizes the trigger.
 * After that Poll runs on every update and does real work only when the number of children or the
 * scale has changed. The update subscription holds the supporter, and it is bound to the console
 * component, so both end together.
 */
#include "game/debug/DebugConsoleSupporter.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/rx/FrameStreams.h"
#include "lib/foundation/config/BasicConfig.h"
#include "sdk/console/DebugConsole.h"

namespace Plume {

void DebugConsoleSupporter::OnStartup() {
    if (!Zelk::BasicConfig::DebugModeEnabled()) return;
    Sdk::Console::DebugConsole::Init();
    Setup();
}

void DebugConsoleSupporter::Setup() {
    Engine::Log::Info("DebugConsoleSupporter Setup Begin");
    auto supporter = std::make_shared<DebugConsoleSupporter>();
    supporter->DoSetup();
    // The supporter lives as long as its per-frame work, which ends with the console.
    if (Engine::GameObject* r = supporter->root.get()) {
        auto* console = r->GetComponent<Sdk::Console::DebugConsole>();
        Engine::Behaviour* owner = console;
        // Without a root or a console component nothing subscribes, and the supporter is gone when
        // Setup returns.
        if (owner)
            Engine::Rx::AddTo(
                Engine::Rx::EveryUpdate().Subscribe([supporter](int64_t) { supporter->Poll(); }), owner);
    }
    Engine::Log::Info("DebugConsoleSupporter Setup End");
}

float DebugConsoleSupporter::ScreenScale() {
    const float shortSide = static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
    // On 1920 x 1080 this is 1080 / 432 = 2.5. The floor of 0.25 takes over below a short side of
    // 108 pixels and keeps the result above zero, which Poll needs because it reads an
    // appliedScale of 0 as "not applied yet".
    return std::max(0.25f, shortSide / Resolution.x);
}

void DebugConsoleSupporter::DoSetup() {
    root = Engine::Ref<Engine::GameObject>(Engine::GameObject::Find(RootObjectName));
    if (!root) {
        Engine::Log::Errorf("DebugConsoleSupporter: {} is not found", RootObjectName);
        return;
    }
    // Pages come first, so a missing trigger costs one error and leaves them prepared.
    Poll();
    SetupTriggerSize();
}

// Pages are made lazily, so new ones are prepared when they appear; the screen's size can change
// after boot (the resolution cap), so the scale follows it.
void DebugConsoleSupporter::Poll() {
    Engine::GameObject* r = root.get();
    if (!r) return;
    const size_t count = r->transform()->Children().size();
    const float scale = ScreenScale();
    // A changed child count is the sign of a new page. The trigger is a child too, hence the
    // search for a panel component.
    if (count != childCount || appliedScale == 0) {
        childCount = count;
        for (Engine::Transform* child : r->transform()->Children())
            if (auto* panel = child->gameObject()->GetComponent<Sdk::Console::ConsolePanel>();
                panel && child->gameObject()->activeInHierarchy())
                SetupCanvas(panel);
    }
    if (scale != appliedScale) {
        const bool first = appliedScale == 0;
        appliedScale = scale;
        // A page may have been destroyed since it was listed, so each reference is checked.
        for (auto& p : canvasScalerList)
            if (auto* panel = p.get()) panel->scale = scale;
        if (!first) SetupTriggerSize();  // DoSetup sizes it the first time
    }
}

void DebugConsoleSupporter::SetupTriggerSize() {
    Engine::GameObject* r = root.get();
    Engine::Transform* t = r ? r->transform()->Find(TriggerObjectName) : nullptr;
    auto* trigger = t ? t->gameObject()->GetComponent<Sdk::Console::ConsoleTrigger>() : nullptr;
    if (!trigger) {
        Engine::Log::Errorf("DebugConsoleSupporter: {} is not found", TriggerObjectName);
        return;
    }
    // Gives 180 x 180 at a scale of 2.5.
    trigger->size = TriggerSize * ScreenScale();
}

void DebugConsoleSupporter::SetupCanvas(Sdk::Console::ConsolePanel* panel) {
    // A changed count walks all children again, so pages already prepared come back here and must
    // not be listed twice.
    for (auto& p : canvasScalerList)
        if (p.get() == panel) return;
    canvasScalerList.emplace_back(panel);
    panel->referenceResolution = Resolution;
    panel->scale = ScreenScale();
    panel->keepInSafeArea = true;
}

}  // namespace Plume

ENGINE_STARTUP(AfterSceneLoad, Plume::DebugConsoleSupporter::OnStartup)
