#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"
#include "lib/diagnostics/DebugMenuBoolContent.h"
#include "lib/diagnostics/DebugMenuButtonContent.h"
#include "lib/diagnostics/DebugMenuHeader.h"
#include "lib/diagnostics/DebugMenuNumberContent.h"

namespace Zelk {

// An on-screen panel of collapsible groups of rows (buttons, integer and float sliders, toggles)
// that read and write values of the game through getters and setters, with a reset button that puts
// every value back to what it was when its row was made. Built from the panel template (a built-in
// resource) with its scroll view, close and reset buttons and one template per kind of row. The one
// menu lives from the first Show(path) until it is destroyed, across scene changes; destroying it
// resets every value. Traces debugMenu {what: opened|closed|reset|changed, key}. Main thread only.
class DebugMenuBase : public Engine::Behaviour {
    ENGINE_TYPE(DebugMenuBase, Engine::Behaviour, "Zelk.DebugMenuBase")

public:
    // After an accepted click of the close or reset button, further clicks within this many seconds
    // of real time are dropped (real time: the menu is used while the game is paused).
    static constexpr double ClickThrottleSeconds = 0.5;

    // Makes the menu from the template resource at `path` on first use (running its Init and
    // keeping it across scenes), then shows it. Null, with a logged error, when the resource is
    // missing or holds no menu.
    static DebugMenuBase* Show(const std::string& path);
    static DebugMenuBase* Instance() { return instance.get(); }

    bool isContentExpand = true;
    Engine::Ref<DebugMenuHeader> headerTemplate;
    Engine::Ref<DebugMenuButtonContent> buttonContentTemplate;
    Engine::Ref<DebugMenuIntContent> intContentTemplate;
    Engine::Ref<DebugMenuFloatContent> floatContentTemplate;
    Engine::Ref<DebugMenuBoolContent> boolContentTemplate;
    Engine::Ref<Engine::UI::ScrollRect> scrollRect;
    Engine::Ref<Engine::UI::Button> closeButton;
    Engine::Ref<Engine::UI::Button> resetButton;

    void Show();
    void Hide();
    bool IsShown() const;
    // Wires the close and reset buttons. A subclass adds its groups and rows after calling this.
    virtual void Init();

    // A group and its header row; returns the key for the group's rows (the label). A label already
    // used is logged and adds nothing.
    std::string AddGroup(const std::string& label);
    // Rows go to the end of the content, so they stand under their header when added right after
    // its AddGroup. A key that names no group is logged and adds nothing (null).
    DebugMenuButtonContent* AddButtonContent(const std::string& key, const std::string& label,
                                             std::function<void()> onClick);
    DebugMenuIntContent* AddIntContent(const std::string& key, const std::string& label,
                                       DebugMenuIntContent::GetParamDelegate getter,
                                       DebugMenuIntContent::SetParamDelegate setter, int min, int max);
    DebugMenuFloatContent* AddFloatContent(const std::string& key, const std::string& label,
                                           DebugMenuFloatContent::GetParamDelegate getter,
                                           DebugMenuFloatContent::SetParamDelegate setter, float min,
                                           float max);
    DebugMenuBoolContent* AddBoolContent(const std::string& key, const std::string& label,
                                         DebugMenuBoolContent::GetParamDelegate getter,
                                         DebugMenuBoolContent::SetParamDelegate setter);
    // Every row of every group back to its starting value.
    void ResetValue();

    // The rows of each group in creation order, groups in the order they were added.
    const std::vector<std::pair<std::string, std::vector<Engine::Ref<DebugMenuContentBase>>>>& Groups()
        const {
        return contentGroupDictionary;
    }
    // The header row of a group (null when there is none).
    DebugMenuHeader* Header(const std::string& key) const;

    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    std::vector<Engine::Ref<DebugMenuContentBase>>* Group(const std::string& key, const char* adding);
    Engine::Transform* Content() const;
    // A copy of `prototype` at the end of the content, given to `init` with its indented label, then
    // shown or folded as new rows are and listed in its group.
    template <typename R, typename I>
    R* AddRow(const std::string& key, const std::string& label, R* prototype, const char* kind, I init);
    void ToggleGroup(const std::string& key);

    static inline Engine::Ref<DebugMenuBase> instance;
    std::string resourcePath;
    bool open = false;
    std::vector<std::pair<std::string, std::vector<Engine::Ref<DebugMenuContentBase>>>>
        contentGroupDictionary;
    std::vector<std::pair<std::string, Engine::Ref<DebugMenuHeader>>> headers;
};

}  // namespace Zelk
