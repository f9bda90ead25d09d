/*
 * Places every root canvas on the screen, gathers the visible graphics into one ordered list with
 * clip rectangles, and draws that list. CollectGraphics is the common path: it refreshes the
 * layout first and then walks the trees, so drawing and pointer hit tests see the same rectangles
 * and order. A nested canvas gets no pass of its own, since its graphics are met while walking the
 * root's tree. Static initialisation hooks the drawing and the event processing into the engine.
 */
#include "engine/ui/Canvas.h"

#include <SDL2/SDL_render.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Renderer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(Canvas)
ENGINE_REGISTER_TYPE(CanvasScaler)

namespace {
// The interface draws after every camera and takes pointers right after input is read (the host
// reads input at order 0 of the same phase).
const bool moduleRegistered = [] {
    RenderSystem::AddScreenPass(&DrawCanvases);
    // The hook belongs in the resetter, which remembers the last id so that running again replaces
    // the hook instead of adding a second one; an id of 0 means none was added yet.
    Runtime::RegisterResetter([] {
        static Runtime::HookId hook = 0;
        if (hook) Runtime::RemoveFrameHook(hook);
        EventSystem::Reset();
        hook = Runtime::AddFrameHook(FramePhase::PollInput, &EventSystem::Process, 100);
    });
    return true;
}();

// Canvases above `c` in the hierarchy (not counting c).
Canvas* ParentCanvas(const Canvas* c) {
    // The walk starts at the parent and passes over disabled canvases, so a canvas whose only
    // ancestors are disabled counts as a root.
    Transform* t = c->transform() ? c->transform()->parent() : nullptr;
    for (; t; t = t->parent()) {
        if (auto* pc = t->GetComponent<Canvas>(); pc && pc->enabled()) return pc;
    }
    return nullptr;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Walks parent first, which makes later entries lie on top. An inactive object prunes its whole
// subtree. The clip is passed by value, so narrowing it for one branch leaves its siblings alone.
void Collect(Transform* t, Rect clip, std::vector<DrawnGraphic>& out) {
    GameObject* go = t->gameObject();
    if (!go || !go->activeInHierarchy()) return;
    for (Graphic* g : go->GetComponents<Graphic>()) {
        if (g->enabled()) out.push_back({g, clip});
    }
    // Applied after the object's own graphics were added: a mask clips its descendants, not
    // itself. Nested masks keep narrowing the same rectangle.
    if (auto* mask = go->GetComponent<RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = go->GetComponent<RectTransform>()) clip = Intersect(clip, rt->ScreenRect());
    }
    for (Transform* child : t->Children()) Collect(child, clip, out);
}
}  // namespace

bool Canvas::isRootCanvas() const {
    return ParentCanvas(this) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (Canvas* p = ParentCanvas(c)) c = p;
    return const_cast<Canvas*>(c);
}

// Only the root's scaler counts; a nested canvas asks its root, and the recursion ends there.
float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        return scaler->ComputeScaleFactor(static_cast<float>(Screen::width()),
                                          static_cast<float>(Screen::height()));
    return 1;
}

// With a 1600x900 screen and a scale of 2 this is 800x450. A scale of zero or less is replaced by
// 1 before dividing.
Vector2 Canvas::CanvasSize() const {
    float s = scaleFactor();
    if (s <= 0) s = 1;
    return {Screen::width() / s, Screen::height() / s};
}

void Canvas::ApplyRootLayout() {
    Transform* t = transform();
    float s = scaleFactor();
    if (s <= 0) s = 1;
    // The root's space is the screen: its pivot at the centre, one canvas unit = s pixels.
    // World placement: a root canvas may sit under a plain object (the scene loader's view).
    t->setPosition({Screen::width() * 0.5f, Screen::height() * 0.5f, 0});
    t->setRotation(0);
    // The parent's scale is divided out so that the canvas ends up at s in the world: s = 3 under
    // a parent scaled by 2 gives a local scale of 1.5. An axis where the parent's scale is 0 takes
    // s as it is, avoiding the division.
    Vector3 parentScale = t->parent() ? t->parent()->lossyScale() : Vector3{1, 1, 1};
    t->setLocalScale(
        {parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s, 1});
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
    auto all = SceneManager::FindObjectsOfType<Canvas>();
    std::vector<Canvas*> roots;
    for (Canvas* c : all) {
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    }
    // The sort must be stable: canvases with equal sortingOrder keep the order in which they were
    // found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

namespace {
// Goes top-down, so a parent's rectangle is applied before those of its children. Objects without
// a RectTransform are passed through, not treated as the end of a branch.
void LayoutTree(Transform* t) {
    if (auto* rt = t->GetComponent<RectTransform>()) rt->ApplyLayout();
    for (Transform* child : t->Children()) LayoutTree(child);
}
}  // namespace

// The order matters: the root is placed and scaled first, then the layout pass runs over its tree,
// and last the rectangles are applied.
void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : RootCanvasesInDrawOrder()) {
        c->ApplyRootLayout();
        Detail::RunLayout(c->transform());
        LayoutTree(c->transform());
    }
}

void Canvas::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    // The enum travels through an int that is assigned back afterwards, so the same code serves
    // whether the archive reads or writes the field.
    int mode = static_cast<int>(renderMode);
    ar.Field("renderMode", mode);
    renderMode = static_cast<RenderMode>(mode);
    ar.Field("worldCamera", worldCamera);
    ar.Field("sortingOrder", sortingOrder);
}

float CanvasScaler::ComputeScaleFactor(float screenWidth, float screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    // The logarithms need positive ratios, so a missing size falls back to a scale of 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return 1;
    float logW = std::log2(screenWidth / referenceResolution.x);
    float logH = std::log2(screenHeight / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, logW + (logH - logW) * m);
}

void CanvasScaler::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    int mode = static_cast<int>(uiScaleMode);
    ar.Field("uiScaleMode", mode);
    uiScaleMode = static_cast<ScaleMode>(mode);
    ar.Field("scaleFactor", scaleFactor);
    ar.Field("referenceResolution", referenceResolution);
    ar.Field("matchWidthOrHeight", matchWidthOrHeight);
}

std::vector<DrawnGraphic> CollectGraphics() {
    Canvas::ForceUpdateCanvases();
    std::vector<DrawnGraphic> out;
    Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    for (Canvas* c : Canvas::RootCanvasesInDrawOrder()) Collect(c->transform(), screen, out);
    return out;
}

void DrawCanvases(Gfx::Renderer& gfx, int width, int height) {
    auto graphics = CollectGraphics();
    if (graphics.empty()) return;
    // Screen space is the profile's screen; the target may be another size.
    float sx = Screen::width() > 0 ? width / static_cast<float>(Screen::width()) : 1;
    float sy = Screen::height() > 0 ? height / static_cast<float>(Screen::height()) : 1;
    // From here on the graphics draw in screen units: a screen 800 wide on a target 1600 wide
    // gives sx = 2.
    SDL_RenderSetScale(gfx.Sdl(), sx, sy);
    UiDrawContext ctx{gfx, static_cast<float>(Screen::height())};
    // The negative size matches no clip that Intersect can produce, so the first graphic sets the
    // clip. After that it is set only when it changes between neighbours in the list.
    Rect lastClip{-1, -1, -1, -1};
    for (const DrawnGraphic& d : graphics) {
        if (!(d.clip == lastClip)) {
            Rect px = ctx.ToPixels(d.clip);
            SDL_Rect r{static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)),
                       static_cast<int>(std::ceil(px.width)), static_cast<int>(std::ceil(px.height))};
            SDL_RenderSetClipRect(gfx.Sdl(), &r);
            lastClip = d.clip;
        }
        d.graphic->OnDraw(ctx);
    }
    // Clip and scale are renderer state that outlives this call, so both are put back for whatever
    // draws next.
    SDL_RenderSetClipRect(gfx.Sdl(), nullptr);
    SDL_RenderSetScale(gfx.Sdl(), 1, 1);
}

}  // namespace Engine::UI
