#pragma once
#include <array>

namespace Plume {

// Which music plays with a stage. The authored stages fall into as many groups as there are tracks,
// in order (with 40 stages: 1-14, 15-27, 28-40); past the authored stages, where each attempt draws
// a stage at random, the track follows the saved stage instead, changing every ten, so that a
// retry never changes the music.
class StageMusic {
public:
    static constexpr std::array<const char*, 3> Tracks{"Workshop", "Arcade", "Night"};
    static constexpr int RandomStagesPerTrack = 10;

    // `played`: the stage built; `saved`: the reached stage; `stageCount`: the authored stages.
    static const char* ForStage(int played, int saved, int stageCount, bool random);
};

}  // namespace Plume
