/*
 * Fills the clear panel after a stage: the text line, a centred row of pips, then a timed pop of
 * the current pip and a burst of stars. Play sets layout and colours and calls Update once, so the
 * panel is posed straight away; Update then animates on unscaled time until both effects are over.
 */
#include "game/ui/ClearProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "lib/foundation/core/StringFormat.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ClearProgress)

std::string ClearProgress::StageLine(int stage, int total) {
    if (total < 1) return Zelk::StringFormat("STAGE {0}", stage);
    if (stage > total) return Zelk::StringFormat("BONUS STAGE {0}", stage - total);
    return Zelk::StringFormat("STAGE {0} / {1}", stage, total);
}

int ClearProgress::ShownPips(int total, int pipCount) {
    // std::clamp needs an upper bound no lower than the lower one, so a negative pipCount is
    // raised to 0.
    return std::clamp(total, 0, std::max(0, pipCount));
}

// Integer division shares out the stages: with 80 stages on 40 pips, stages 1 and 2 fall on pip 0,
// stage 3 on pip 1 and stage 80 on 79 * 40 / 80 = 39.
int ClearProgress::PipOf(int stage, int total, int pipCount) {
    const int shown = ShownPips(total, pipCount);
    // With -1 no pip is current: Play gives the shown ones aheadColor and Update skips the pop.
    if (shown <= 0 || stage < 1) return -1;
    if (stage > total) return shown;  // past the last: every pip is done
    // Each pip stands for the same share of the stages (one each while they fit).
    return std::min(shown - 1, (stage - 1) * shown / total);
}

void ClearProgress::Play(int stage, int total) {
    if (auto* t = stageText.get()) t->text = StageLine(stage, total);
    const int count = static_cast<int>(pips.size());
    const int shown = ShownPips(total, count);
    current = PipOf(stage, total, count);
    const int group = std::max(1, groupSize);
    // Counts the gaps between groups, not the groups: 40 pips in tens have 39 / 10 = 3, so the
    // width is 39 * 15 + 3 * 14 = 627.
    const int groups = shown > 0 ? (shown - 1) / group : 0;
    const float width = (shown - 1) * pipSpacing + groups * groupGap;
    for (int i = 0; i < count; ++i) {
        Engine::UI::Image* pip = pips[i].get();
        if (!pip) continue;
        pip->gameObject()->SetActive(i < shown);
        if (i >= shown) continue;
        if (auto* rt = pip->rectTransform()) {
            // Starts half the width left of centre and adds a gap for each full group passed: pip
            // 10 of those 40 sits at -313.5 + 150 + 14 = -149.5.
            rt->anchoredPosition = {-width / 2 + i * pipSpacing + (i / group) * groupGap, 0};
            rt->ApplyLayout();
        }
        pip->color = i < current ? doneColor : i == current ? currentColor : aheadColor;
        pip->transform()->setLocalScale({1, 1, 1});
    }
    if (auto* m = mascot.get()) m->Celebrate();
    // Read once, before the stars first move; a later Play would find them displaced. A missing
    // star still gets an entry, so indices match `stars`.
    if (starRest.empty())
        for (auto& star : stars) {
            auto* rt = star ? star->rectTransform() : nullptr;
            starRest.push_back(rt ? rt->anchoredPosition : Engine::Vector2{});
        }
    for (auto& star : stars)
        if (auto* s = star.get()) s->gameObject()->SetActive(true);
    time = 0;
    playing = true;
    Update();
}

void ClearProgress::Update() {
    if (!playing) return;
    time += Engine::Time::unscaledDeltaTime();
    // The pip just cleared swells and settles.
    if (current >= 0 && current < static_cast<int>(pips.size()))
        if (auto* pip = pips[current].get()) {
            // Waits 0.25 s, then runs from 0 to 1 in 0.5 s; the half sine takes the scale from 1
            // up to 1.9 and back.
            const float t = std::clamp((time - 0.25f) / 0.5f, 0.0f, 1.0f);
            const float s = 1 + 0.9f * std::sin(t * 3.14159265f);
            pip->transform()->setLocalScale({s, s, 1});
        }
    // The stars fan out upward from the claw, turning and fading.
    const int n = static_cast<int>(stars.size());
    const float share = starSeconds > 0 ? std::min(1.0f, time / starSeconds) : 1.0f;
    for (int i = 0; i < n; ++i) {
        Engine::UI::Image* star = stars[i].get();
        if (!star) continue;
        if (share >= 1) {
            star->gameObject()->SetActive(false);
            continue;
        }
        // Spreads the stars evenly over 150 degrees around straight up: five go to 15, 52.5, 90,
        // 127.5 and 165. A lone star goes to 90, without dividing by n - 1 = 0.
        const float degrees = 90 + (n > 1 ? (i - (n - 1) / 2.0f) * (150.0f / (n - 1)) : 0);
        const float a = degrees * 3.14159265f / 180;
        // Fast first, then slowing: at half time a star has covered 0.75 of its way. Odd ones fly
        // 0.8 as far.
        const float out = starReach * (1 - (1 - share) * (1 - share)) * (i % 2 ? 0.8f : 1.0f);
        if (auto* rt = star->rectTransform()) {
            rt->anchoredPosition = {starRest[i].x + std::cos(a) * out, starRest[i].y + std::sin(a) * out};
            rt->ApplyLayout();
        }
        const float s = 0.5f + 0.7f * std::sin(share * 3.14159265f);
        star->transform()->setLocalScale({s, s, 1});
        star->transform()->setLocalRotation((i % 2 ? -1.0f : 1.0f) * 220 * share);
        star->color.a = 1 - share * share;
    }
    // The pop ends at 0.75 s, so the 0.8 lets it settle even when starSeconds is shorter.
    if (time > std::max(starSeconds, 0.8f)) playing = false;
}

void ClearProgress::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("stageText", stageText);
    ar.Field("pips", pips);
    ar.Field("mascot", mascot);
    ar.Field("stars", stars);
    ar.Field("pipSpacing", pipSpacing);
    ar.Field("groupGap", groupGap);
    ar.Field("groupSize", groupSize);
    ar.Field("doneColor", doneColor);
    ar.Field("currentColor", currentColor);
    ar.Field("aheadColor", aheadColor);
    ar.Field("starSeconds", starSeconds);
    ar.Field("starReach", starReach);
}

}  // namespace Plume
