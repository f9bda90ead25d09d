/*
 * An in-game debug console: a small button opens a panel with a log page and an options page. Init
 * builds the objects once and keeps them across scene loads, Awake starts collecting log lines,
 * and OnGUI redraws the button or the panel from the current state. Clicks change only `page` and
 * `panelVisible` through ShowPanel and HidePanel. Each page has a child ConsolePanel holding its
 * layout, made when first needed.
 */
#include "sdk/console/DebugConsole.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/gfx/ImGuiHost.h"
#include "engine/host/Host.h"
#include "engine/platform/Screen.h"
#include "sdk/console/ConsoleOptions.h"

namespace Sdk::Console {

ENGINE_REGISTER_TYPE(ConsoleTrigger)
ENGINE_REGISTER_TYPE(ConsolePanel)
ENGINE_REGISTER_TYPE(DebugConsole)

namespace {
Engine::Ref<DebugConsole>& Registered() {
    static Engine::Ref<DebugConsole> console;
    return console;
}

// DrawLogPage recognises these prefixes to colour a line, so the two must change together.
const char* LevelText(Engine::LogLevel level) {
    switch (level) {
        case Engine::LogLevel::Warning:
            return "[warning] ";
        case Engine::LogLevel::Error:
            return "[error] ";
        case Engine::LogLevel::Info:
            break;
    }
    return "";
}

// GUI pixels (origin top-left) of the screen's safe area.
Engine::Rect SafeGuiRect() {
    // The top edge of the safe area becomes its y: with a screen 2000 high and a safe area from 50
    // to 1900, the result starts at 100.
    const Engine::Rect safe = Engine::Screen::safeArea();
    const float h = static_cast<float>(Engine::Screen::height());
    return {safe.x, h - safe.yMax(), safe.width, safe.height};
}
}  // namespace

void ConsoleTrigger::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("size", size);
}

void ConsolePanel::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("page", page);
    ar.Field("referenceResolution", referenceResolution);
    ar.Field("scale", scale);
    ar.Field("keepInSafeArea", keepInSafeArea);
}

// Creates the console at the first call; later calls return the registered one and do not read the
// environment variable again.
DebugConsole* DebugConsole::Init() {
    if (DebugConsole* existing = Registered().get()) return existing;
    Engine::GameObject* root = Engine::GameObject::Create(RootObjectName);
    Engine::GameObject* trigger = Engine::GameObject::Create(TriggerObjectName);
    trigger->transform()->SetParent(root->transform(), false);
    trigger->AddComponent<ConsoleTrigger>();
    auto* console = root->AddComponent<DebugConsole>();
    Engine::DontDestroyOnLoad(root);
    // Awake fills the slot too, for a console that was not made here. Storing it again makes the
    // registration independent of when Awake runs.
    Registered() = Engine::Ref<DebugConsole>(console);
    // An unset or empty variable leaves the panel closed; a value other than "Options" opens the
    // log page.
    if (const char* open = std::getenv("PLUME_DEBUG_CONSOLE_PAGE"); open && *open) console->ShowPanel(open);
    return console;
}

DebugConsole* DebugConsole::Current() {
    return Registered().get();
}

void DebugConsole::Awake() {
    // The first console keeps the slot; another one still collects log lines but is not returned
    // by Current.
    if (!Registered()) Registered() = Engine::Ref<DebugConsole>(this);
    // The listener captures `this`, so it must be removed before the object goes away.
    logListener = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view message) {
        // The message is only a view, so its text is copied. Once MaxLogLines is exceeded, the
        // oldest lines drop off the front.
        logLines.push_back(std::string(LevelText(level)) + std::string(message));
        while (logLines.size() > MaxLogLines) logLines.pop_front();
    });
}

void DebugConsole::OnDestroy() {
    Engine::Log::RemoveListener(logListener);
    // Zero marks the listener as removed, so the destructor does not remove it a second time.
    logListener = 0;
    // Clears the slot only for its own console, so destroying an extra one leaves the registered
    // one in place.
    if (Registered().get() == this) Registered().reset();
}

// Also here: objects torn down with the engine get no OnDestroy, and the listener holds `this`.
DebugConsole::~DebugConsole() {
    if (logListener) Engine::Log::RemoveListener(logListener);
}

// Looks among the direct children first, so a panel that already exists for the page keeps its
// scale and safe-area setting.
ConsolePanel* DebugConsole::PanelFor(const std::string& name) {
    for (Engine::Transform* child : transform()->Children())
        if (auto* p = child->gameObject()->GetComponent<ConsolePanel>(); p && p->page == name) return p;
    // Pages are made when first shown, as the console's panels are.
    Engine::GameObject* go = Engine::GameObject::Create("DebugConsolePanel." + name);
    go->transform()->SetParent(transform(), false);
    auto* panel = go->AddComponent<ConsolePanel>();
    // The name is the key of the search above: without it, each call from OnGUI would add another
    // panel.
    panel->page = name;
    return panel;
}

void DebugConsole::ShowPanel(const std::string& name) {
    // Any unknown name falls back to the log page, so every request opens something.
    page = name == "Options" ? "Options" : "Console";
    PanelFor(page);
    panelVisible = true;
}

void DebugConsole::HidePanel() {
    panelVisible = false;
}

// Uses 48 by 48 when no child carries a ConsoleTrigger; with several, the last one sets the size.
Engine::Rect DebugConsole::TriggerRect() const {
    Engine::Vector2 size{48, 48};
    for (Engine::Transform* child : transform()->Children())
        if (auto* t = child->gameObject()->GetComponent<ConsoleTrigger>()) size = t->size;
    // At the left edge below the level label: the game's corners hold its own controls.
    const Engine::Rect safe = SafeGuiRect();
    // A fifth of the way down the safe area: a top of 100 and a height of 1850 give y 470.
    return {safe.x + 8, safe.y + safe.height * 0.2f, size.x, size.y};
}

void DebugConsole::Update() {}

void DebugConsole::OnGUI() {
    Engine::Gfx::ImGuiHost* gui = Engine::Host::CurrentGui();
    // ImGui calls need a current context, so nothing is drawn until the host has one.
    if (!gui || !gui->IsInitialized() || !ImGui::GetCurrentContext()) return;
    const float hostScale = gui->UiScale();

    const Engine::Rect t = TriggerRect();
    const ImGuiWindowFlags bare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
    if (!panelVisible) {
        ImGui::SetNextWindowPos({t.x, t.y});
        // The extra 16 each way leaves room for the window padding around the button.
        ImGui::SetNextWindowSize({t.width + 16, t.height + 16});
        if (ImGui::Begin("##DebugConsoleTrigger", nullptr, bare)) {
            ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(40, 40, 40, 120));
            // Read before the button is submitted, since that moves the cursor; the label is
            // centred from this point.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Reopens the page shown last. This pass still ends as the closed view, so the panel
            // appears at the next OnGUI.
            if (ImGui::Button("##trigger", {t.width, t.height})) ShowPanel(page);
            ImGui::PopStyleColor();
            // The label grows with the button, which is sized for a finger.
            const float size = t.height * 0.3f;
            // The button's own label is hidden by its ## prefix, so the text is measured and drawn
            // separately. The huge width limit and a wrap width of 0 keep it on one line; a button
            // 48 high gets text of size 14.4.
            const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, 1e9f, 0, "DBG");
            ImGui::GetWindowDrawList()->AddText(
                ImGui::GetFont(), size, {at.x + (t.width - extent.x) / 2, at.y + (t.height - extent.y) / 2},
                IM_COL32(255, 255, 255, 230), "DBG");
        }
        // ImGui needs End for each Begin, even one that returned false, so this stays outside the
        // if.
        ImGui::End();
        return;
    }

    // Chosen before the buttons run: after a page switch, this pass shows the new page's content
    // in the old page's layout.
    ConsolePanel* panel = PanelFor(page);
    Engine::Rect area = {0, 0, static_cast<float>(Engine::Screen::width()),
                         static_cast<float>(Engine::Screen::height())};
    if (panel->keepInSafeArea) area = SafeGuiRect();
    ImGui::SetNextWindowPos({area.x, area.y});
    ImGui::SetNextWindowSize({area.width, area.height});
    ImGui::SetNextWindowBgAlpha(0.92f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Debug Console", nullptr, flags)) {
        // Dividing by the host's scale keeps the two from multiplying: a panel scale of 3 under a
        // host scale of 2 sets 1.5. A host scale of zero or less sets 1.
        ImGui::SetWindowFontScale(hostScale > 0 ? panel->scale / hostScale : 1);
        if (ImGui::Button("Console")) ShowPanel("Console");
        ImGui::SameLine();
        if (ImGui::Button("Options")) ShowPanel("Options");
        ImGui::SameLine();
        // Only clears the flag; the rest of the window is still drawn, which keeps the ImGui calls
        // paired.
        if (ImGui::Button("Close")) HidePanel();
        ImGui::Separator();
        if (page == "Options")
            DrawOptionsPage();
        else
            DrawLogPage();
    }
    ImGui::End();
}

void DebugConsole::DrawLogPage() {
    ImGui::BeginChild("##log", {0, 0}, true);
    for (const auto& line : logLines) {
        // Searching backwards from position 0 tests the start of the line only.
        const bool error = line.rfind("[error]", 0) == 0;
        const bool warning = line.rfind("[warning]", 0) == 0;
        if (error)
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 110, 110, 255));
        else if (warning)
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 220, 90, 255));
        // Passed as an argument, so percent signs in a message are not read as format codes.
        ImGui::TextWrapped("%s", line.c_str());
        // Pops under the same condition as the push; an uneven count would upset ImGui's colour
        // stack.
        if (error || warning) ImGui::PopStyleColor();
    }
    // Follows new lines only when the view is already at the bottom, so a reader who scrolled up
    // keeps their place.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void DebugConsole::DrawOptionsPage() {
    // A copy of the rows, so an action that adds or removes containers does not disturb the loops
    // below.
    const std::vector<Option> options = AllOptions();
    // Gathers categories in first-seen order: rows of A, B, A are drawn as A with two rows, then
    // B.
    std::vector<std::string> categories;
    for (const auto& o : options)
        if (std::find(categories.begin(), categories.end(), o.category) == categories.end())
            categories.push_back(o.category);
    ImGui::BeginChild("##options", {0, 0}, false);
    for (const auto& category : categories) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 200, 255, 255));
        ImGui::TextUnformatted(category.c_str());
        ImGui::PopStyleColor();
        ImGui::Separator();
        for (const auto& o : options) {
            if (o.category != category) continue;
            // Scopes the widget's ID to the option's name, so rows with the same shown text stay
            // separate controls.
            ImGui::PushID(o.name.c_str());
            switch (o.kind) {
                case Option::Kind::Action:
                    if (ImGui::Button(o.displayName.c_str()) && o.invoke) o.invoke();
                    break;
                case Option::Kind::Bool: {
                    // The value is read from the getter on each draw and not stored here; without
                    // a getter the box shows as off.
                    bool v = o.get && o.get() != 0;
                    if (ImGui::Checkbox(o.displayName.c_str(), &v) && o.set) o.set(v ? 1 : 0);
                    break;
                }
                case Option::Kind::Int: {
                    int v = o.get ? static_cast<int>(o.get()) : 0;
                    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.4f);
                    // The setter runs only on an edit, with the value held in range: 250 typed
                    // into a 0 to 100 row sets 100. Both limits default to 0, so a row that leaves
                    // them out gets 0 from any edit.
                    if (ImGui::InputInt(o.displayName.c_str(), &v, static_cast<int>(o.step)) && o.set)
                        o.set(std::clamp<double>(v, o.min, o.max));
                    break;
                }
                case Option::Kind::Float: {
                    float v = o.get ? static_cast<float>(o.get()) : 0;
                    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.4f);
                    // The 1.0 is ImGui's fast step, used while Ctrl is held; the row's own step
                    // applies otherwise.
                    if (ImGui::InputFloat(o.displayName.c_str(), &v, static_cast<float>(o.step), 1.0f,
                                          "%.1f") &&
                        o.set)
                        o.set(std::clamp<double>(v, o.min, o.max));
                    break;
                }
            }
            ImGui::PopID();
        }
        ImGui::Spacing();
    }
    ImGui::EndChild();
}

}  // namespace Sdk::Console
