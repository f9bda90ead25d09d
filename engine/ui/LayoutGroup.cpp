/*
 * Stacks children in a column and sizes elements to fit such a column. RunLayout makes two passes
 * over the active tree: Fit sets heights from the leaves up, then Place positions rows using those
 * heights. Both passes write only RectTransform fields; the Transforms follow when
 * RectTransform::ApplyLayout next runs. A count shared by both component kinds lets RunLayout
 * return at once when there are none.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(VerticalLayoutGroup)
ENGINE_REGISTER_TYPE(ContentSizeFitter)

namespace {
// Raised in Awake and lowered in OnDestroy, so the two must stay paired. Disabled components still
// count; Runs leaves them out later.
int& LiveLayoutComponents() {
    static int count = 0;
    return count;
}

bool Runs(const UIBehaviour* b) {
    return b && b->isActiveAndEnabled();
}

void Fit(Transform* t) {
    // Children come first because a parent's preferred height adds up their fitted heights.
    for (Transform* child : t->Children())
        if (child->gameObject()->activeSelf()) Fit(child);
    if (auto* fitter = t->GetComponent<ContentSizeFitter>(); Runs(fitter)) fitter->SetLayoutVertical();
}

void Place(Transform* t) {
    if (auto* group = t->GetComponent<VerticalLayoutGroup>(); Runs(group)) group->SetLayoutVertical();
    for (Transform* child : t->Children())
        if (child->gameObject()->activeSelf()) Place(child);
}
}  // namespace

bool VerticalLayoutGroup::AnyExists() {
    return LiveLayoutComponents() > 0;
}

void VerticalLayoutGroup::Awake() {
    UIBehaviour::Awake();
    ++LiveLayoutComponents();
}
void VerticalLayoutGroup::OnDestroy() {
    --LiveLayoutComponents();
}
void ContentSizeFitter::Awake() {
    UIBehaviour::Awake();
    ++LiveLayoutComponents();
}
void ContentSizeFitter::OnDestroy() {
    --LiveLayoutComponents();
}

float VerticalLayoutGroup::PreferredHeight() const {
    float height = padding.top + padding.bottom;
    int placed = 0;
    for (Transform* child : transform()->Children()) {
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt || !child->gameObject()->activeSelf()) continue;
        // The first child adds no spacing. Padding 10 + 10, three children of 30 and spacing 5
        // give 20 + 90 + 10 = 120.
        height += (placed++ ? spacing : 0) + rt->rect().height;
    }
    return height;
}

void VerticalLayoutGroup::SetLayoutVertical() {
    float y = padding.top;
    int placed = 0;
    for (Transform* child : transform()->Children()) {
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt || !child->gameObject()->activeSelf()) continue;
        if (placed++) y += spacing;
        // Read before the anchors change, since the height depends on them. Afterwards both
        // vertical anchors are equal, so sizeDelta.y alone holds the height.
        const float height = rt->rect().height;
        // Top edge `y` below the parent's top, stretched between the side paddings.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {-(padding.left + padding.right), height};
        // Anchored positions place the pivot, hence the pivot terms. With left 10, right 30 and
        // pivot 0.5, x is -10; a child of height 30 at y = 45 gets -45 - 15 = -60.
        rt->anchoredPosition = {padding.left - rt->pivot.x * (padding.left + padding.right),
                                -y - (1 - rt->pivot.y) * height};
        y += height;
    }
}

void VerticalLayoutGroup::Serialize(Archive& ar) {
    UIBehaviour::Serialize(ar);
    ar.Field("paddingLeft", padding.left);
    ar.Field("paddingRight", padding.right);
    ar.Field("paddingTop", padding.top);
    ar.Field("paddingBottom", padding.bottom);
    ar.Field("spacing", spacing);
}

void ContentSizeFitter::SetLayoutVertical() {
    if (verticalFit != FitMode::PreferredSize) return;
    auto* group = GetComponent<VerticalLayoutGroup>();
    auto* rt = rectTransform();
    if (!group || !rt) return;
    // Axis 1 is the height.
    rt->SetSizeWithCurrentAnchors(1, group->PreferredHeight());
}

void ContentSizeFitter::Serialize(Archive& ar) {
    UIBehaviour::Serialize(ar);
    int mode = static_cast<int>(verticalFit);
    ar.Field("verticalFit", mode);
    // Any stored number other than 0 reads as PreferredSize.
    verticalFit = mode == 0 ? FitMode::Unconstrained : FitMode::PreferredSize;
}

namespace Detail {
void RunLayout(Transform* root) {
    if (!VerticalLayoutGroup::AnyExists()) return;
    Fit(root);
    Place(root);
}
}  // namespace Detail

}  // namespace Engine::UI
