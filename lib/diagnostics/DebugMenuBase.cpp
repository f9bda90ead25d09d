/*
 * Keeps one debug menu alive, shows and hides it, and fills it with collapsible groups of rows.
 * Adding a group records its label and makes a header; the typed add methods then share one
 * routine that copies a row template and files the copy under that label. A header click switches
 * the objects of its group's rows on or off, while a reset goes through the same lists and calls
 * each row. A group must be added before its rows, because rows find it by label.
 */
#include "lib/diagnostics/DebugMenuBase.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Resources.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/ui/RectTransform.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuBase)

namespace {
constexpr const char* GroupMark = "\u25A0";  // ■
constexpr const char* RowIndent = "  ";

void TraceMenu(const char* what, const std::string& key) {
    Engine::Trace::Emit("debugMenu", {{"what", what}, {"key", key}});
}
}  // namespace

// While a menu exists, `path` is ignored and that menu is shown again, so a different path takes
// effect only after the current menu is gone.
DebugMenuBase* DebugMenuBase::Show(const std::string& path) {
    if (DebugMenuBase* menu = instance.get()) {
        menu->Show();
        return menu;
    }
    auto* original = Engine::Resources::Load<Engine::GameObject>(path);
    if (!original) {
        Engine::Log::Errorf("DebugMenu: no menu template at resource '{}'", path);
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(original);
    DebugMenuBase* menu = copy ? copy->GetComponent<DebugMenuBase>() : nullptr;
    if (!menu) {
        Engine::Log::Errorf("DebugMenu: the resource '{}' holds no Zelk.DebugMenuBase", path);
        // Without this, a copy that lacks the menu component would stay behind in the scene with
        // nothing referring to it.
        if (copy) Engine::Object::Destroy(copy);
        return nullptr;
    }
    // Set before Init so that an Init override can already reach the menu through Instance(). The
    // path must be stored before Show, which uses it as the trace key.
    instance = menu;
    menu->resourcePath = path;
    menu->Init();
    Engine::DontDestroyOnLoad(copy);
    menu->Show();
    return menu;
}

void DebugMenuBase::Show() {
    gameObject()->SetActive(true);
    // Traced only on the change from closed to open: two calls in a row give one "opened" entry.
    // Hide mirrors this for "closed".
    if (!open) TraceMenu("opened", resourcePath);
    open = true;
}

void DebugMenuBase::Hide() {
    gameObject()->SetActive(false);
    if (open) TraceMenu("closed", resourcePath);
    open = false;
}

bool DebugMenuBase::IsShown() const {
    // Both are checked because other code may deactivate the object directly, which leaves `open`
    // true.
    return open && gameObject()->activeSelf();
}

void DebugMenuBase::Init() {
    // Real time: at time scale 0 a scaled throttle would never end.
    if (auto* close = closeButton.get()) {
        Engine::Rx::AddTo(close->OnClickAsObservable()
                              .ThrottleFirst(ClickThrottleSeconds, true)
                              .Subscribe([this](Engine::Rx::Unit) { Hide(); }),
                          this);
    }
    if (auto* reset = resetButton.get()) {
        Engine::Rx::AddTo(reset->OnClickAsObservable()
                              .ThrottleFirst(ClickThrottleSeconds, true)
                              .Subscribe([this](Engine::Rx::Unit) { ResetValue(); }),
                          this);
    }
}

// The result points into contentGroupDictionary, so adding a group can invalidate it. AddRow holds
// it while `init` runs, hence `init` must not add groups.
std::vector<Engine::Ref<DebugMenuContentBase>>* DebugMenuBase::Group(const std::string& key,
                                                                     const char* adding) {
    for (auto& [k, rows] : contentGroupDictionary)
        if (k == key) return &rows;
    Engine::Log::Warningf("DebugMenu: no group '{}' for the {} row; nothing added", key, adding);
    return nullptr;
}

DebugMenuHeader* DebugMenuBase::Header(const std::string& key) const {
    for (const auto& [k, header] : headers)
        if (k == key) return header.get();
    return nullptr;
}

Engine::Transform* DebugMenuBase::Content() const {
    auto* scroll = scrollRect.get();
    auto* content = scroll ? scroll->content.get() : nullptr;
    if (!content) Engine::Log::Error("DebugMenu: the menu has no scroll view content to hold rows");
    return content ? content->transform() : nullptr;
}

// The label comes back on every path, so the return value does not tell whether a group was made;
// Header(label) gives null when there is no header.
std::string DebugMenuBase::AddGroup(const std::string& label) {
    for (const auto& [k, rows] : contentGroupDictionary) {
        if (k == label) {
            Engine::Log::Warningf("DebugMenu: group '{}' exists already; nothing added", label);
            return label;
        }
    }
    Engine::Transform* content = Content();
    auto* prototype = headerTemplate.get();
    if (!content || !prototype) {
        // Content() has already logged its own failure, so this error is only for a missing
        // template.
        if (content) Engine::Log::Error("DebugMenu: the menu has no header template");
        return label;
    }
    // Listed before the header is copied: if that copy fails, the group still accepts rows but has
    // no header to fold them.
    contentGroupDictionary.emplace_back(label, std::vector<Engine::Ref<DebugMenuContentBase>>{});
    DebugMenuHeader* header = Engine::Instantiate(prototype, content);
    if (!header) return label;
    header->gameObject()->setName(label);
    // The mark is only in the visible text. Label "Audio" shows as "■Audio", while the object name
    // and the key stay "Audio".
    header->Init(GroupMark + label);
    header->gameObject()->SetActive(true);
    headers.emplace_back(label, header);
    // The label is captured by value because the handler runs long after this call returns. The
    // subscription is tied to the header, not to the menu.
    Engine::Rx::AddTo(
        header->OnClickAsObservable().Subscribe([this, label](Engine::Rx::Unit) { ToggleGroup(label); }),
        header);
    return label;
}

// The first row decides for the whole group: if it is active, every row is hidden, otherwise every
// row is shown. Rows that had drifted apart are thus in step again after one click. An empty group
// is skipped, since front() needs an element.
void DebugMenuBase::ToggleGroup(const std::string& key) {
    for (auto& [k, rows] : contentGroupDictionary) {
        if (k != key || rows.empty()) continue;
        DebugMenuContentBase* first = rows.front().get();
        const bool show = !(first && first->gameObject()->activeSelf());
        for (auto& row : rows)
            if (auto* r = row.get()) r->gameObject()->SetActive(show);
    }
}

// The checks come before the copy, so a missing group, content or template leaves no stray object
// behind. With key "Audio" and label "Volume", the object is named "Volume", the trace key is
// "Audio/Volume" and the row shows "  Volume".
template <typename R, typename I>
R* DebugMenuBase::AddRow(const std::string& key, const std::string& label, R* prototype, const char* kind,
                         I init) {
    auto* group = Group(key, kind);
    if (!group) return nullptr;
    Engine::Transform* content = Content();
    if (!content) return nullptr;
    if (!prototype) {
        Engine::Log::Errorf("DebugMenu: the menu has no {} row template", kind);
        return nullptr;
    }
    R* row = Engine::Instantiate(prototype, content);
    if (!row) return nullptr;
    row->gameObject()->setName(label);
    row->traceKey = key + "/" + label;
    init(*row, RowIndent + label);
    // isContentExpand is read once per row, here; changing it later affects only rows added
    // afterwards.
    row->gameObject()->SetActive(isContentExpand);
    group->emplace_back(row);
    return row;
}

DebugMenuButtonContent* DebugMenuBase::AddButtonContent(const std::string& key, const std::string& label,
                                                        std::function<void()> onClick) {
    // Capturing by reference and moving out of `onClick` works because AddRow calls `init` at most
    // once and before it returns. The other add methods rely on the same thing.
    return AddRow(
        key, label, buttonContentTemplate.get(), "button",
        [&](DebugMenuButtonContent& row, const std::string& text) { row.Init(text, std::move(onClick)); });
}

DebugMenuIntContent* DebugMenuBase::AddIntContent(const std::string& key, const std::string& label,
                                                  DebugMenuIntContent::GetParamDelegate getter,
                                                  DebugMenuIntContent::SetParamDelegate setter, int min,
                                                  int max) {
    return AddRow(key, label, intContentTemplate.get(), "integer",
                  [&](DebugMenuIntContent& row, const std::string& text) {
                      row.Init(text, std::move(getter), std::move(setter), min, max);
                  });
}

DebugMenuFloatContent* DebugMenuBase::AddFloatContent(const std::string& key, const std::string& label,
                                                      DebugMenuFloatContent::GetParamDelegate getter,
                                                      DebugMenuFloatContent::SetParamDelegate setter,
                                                      float min, float max) {
    return AddRow(key, label, floatContentTemplate.get(), "float",
                  [&](DebugMenuFloatContent& row, const std::string& text) {
                      row.Init(text, std::move(getter), std::move(setter), min, max);
                  });
}

DebugMenuBoolContent* DebugMenuBase::AddBoolContent(const std::string& key, const std::string& label,
                                                    DebugMenuBoolContent::GetParamDelegate getter,
                                                    DebugMenuBoolContent::SetParamDelegate setter) {
    return AddRow(key, label, boolContentTemplate.get(), "toggle",
                  [&](DebugMenuBoolContent& row, const std::string& text) {
                      row.Init(text, std::move(getter), std::move(setter));
                  });
}

// Folded rows are reset too, and rows whose object is gone are skipped. Button rows inherit the
// empty base version, so a reset never runs their action.
void DebugMenuBase::ResetValue() {
    TraceMenu("reset", "");
    for (auto& [key, rows] : contentGroupDictionary)
        for (auto& row : rows)
            if (auto* r = row.get()) r->ResetValue();
}

// The setters of the remaining rows run here, so whatever they capture must still be alive when
// the menu is destroyed.
void DebugMenuBase::OnDestroy() {
    // Tuned values last only as long as the menu.
    ResetValue();
    // Handles are compared so that destroying another menu object does not clear the reference to
    // the current one.
    if (instance.handle() == handle()) instance.reset();
}

// Only the template's settings and references are archived. Groups, headers, the open flag and the
// path are built up at run time.
void DebugMenuBase::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("isContentExpand", isContentExpand);
    ar.Field("headerTemplate", headerTemplate);
    ar.Field("buttonContentTemplate", buttonContentTemplate);
    ar.Field("intContentTemplate", intContentTemplate);
    ar.Field("floatContentTemplate", floatContentTemplate);
    ar.Field("boolContentTemplate", boolContentTemplate);
    ar.Field("scrollRect", scrollRect);
    ar.Field("closeButton", closeButton);
    ar.Field("resetButton", resetButton);
}

}  // namespace Zelk
