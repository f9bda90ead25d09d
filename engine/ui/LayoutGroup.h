#pragma once
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

// Space kept free inside an element's edges, canvas units.
struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks its element's active children from the top down, each at its own height, `spacing` apart:
// an inactive child takes no room, so a hidden row leaves no gap. Each child is stretched across the
// width inside the padding. Runs when the canvases are laid out (before raycasts and drawing);
// children's anchors and positions are its to set.
class VerticalLayoutGroup : public UIBehaviour {
    ENGINE_TYPE(VerticalLayoutGroup, UIBehaviour, "Engine.UI.VerticalLayoutGroup")

public:
    RectOffset padding;
    float spacing = 0;

    // Places the children; their heights are read, not changed.
    void SetLayoutVertical();
    // Padding, the active children's heights and the spacing between them.
    float PreferredHeight() const;

    void Awake() override;
    void OnDestroy() override;
    void Serialize(Archive& ar) override;
    // Whether any layout component exists, so that canvases without one skip the layout pass.
    static bool AnyExists();
};

// Sizes its element to what the layout group on the same object wants (vertically), so a scroll
// view's content grows and shrinks with its rows. Keeps the top edge where the pivot puts it.
class ContentSizeFitter : public UIBehaviour {
    ENGINE_TYPE(ContentSizeFitter, UIBehaviour, "Engine.UI.ContentSizeFitter")

public:
    enum class FitMode { Unconstrained = 0, PreferredSize = 1 };
    FitMode verticalFit = FitMode::PreferredSize;

    void SetLayoutVertical();
    void Awake() override;
    void OnDestroy() override;
    void Serialize(Archive& ar) override;
};

namespace Detail {
// Runs the layout components below `root`: fitters bottom-up, so nested groups know their sizes,
// then groups top-down.
void RunLayout(Transform* root);
}  // namespace Detail

}  // namespace Engine::UI
