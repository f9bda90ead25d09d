#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ClawMascot.h"

namespace Plume {

// The clear panel's account of the way so far: "STAGE n / total", a row of pips (one a stage,
// in groups of ten; those cleared filled, the one just cleared popping, those ahead faint), and
// the claw's celebration (it hops and claps, stars fly out from it). The pips are laid out in the
// panel beforehand; a total past their number gives each pip a share of the stages.
class ClearProgress : public Engine::Behaviour {
    ENGINE_TYPE(ClearProgress, Engine::Behaviour, "Plume.ClearProgress")

public:
    Engine::Ref<Engine::UI::Text> stageText;
    std::vector<Engine::Ref<Engine::UI::Image>> pips;
    Engine::Ref<ClawMascot> mascot;
    std::vector<Engine::Ref<Engine::UI::Image>> stars;
    float pipSpacing = 15;  // canvas units between pips
    float groupGap = 14;    // more between groups
    int groupSize = 10;
    Engine::Color doneColor{1, 1, 1, 1};
    Engine::Color currentColor{1, 0.86f, 0.3f, 1};
    Engine::Color aheadColor{1, 1, 1, 0.35f};
    float starSeconds = 0.9f;
    float starReach = 190;  // canvas units

    // `stage` is the stage just cleared (the saved one), `total` the number of authored stages.
    void Play(int stage, int total);
    // "STAGE 5 / 40", past the last authored stage "BONUS STAGE 2", "STAGE 5" when the total is
    // not known.
    static std::string StageLine(int stage, int total);
    // How many pips show, and which pip the stage falls on (0-based), for `pipCount` pips.
    static int ShownPips(int total, int pipCount);
    static int PipOf(int stage, int total, int pipCount);
    int CurrentPip() const { return current; }

    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    int current = -1;
    float time = 0;
    bool playing = false;
    std::vector<Engine::Vector2> starRest;
};

}  // namespace Plume
