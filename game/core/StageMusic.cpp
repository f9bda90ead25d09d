/*
 * Picks a stage's track by integer division, on one of two paths.
 */
#include "game/core/StageMusic.h"

#include <algorithm>

namespace Plume {

const char* StageMusic::ForStage(int played, int saved, int stageCount, bool random) {
    constexpr int tracks = static_cast<int>(Tracks.size());
    const int count = std::max(1, stageCount);
    if (random && saved > count) {
        // Counts from zero past the authored stages: with 40 of them, saved stages 41 to 50 give 0
        // to 9, so track 0.
        const long long past = static_cast<long long>(saved) - count - 1;
        return Tracks[static_cast<size_t>((past / RandomStagesPerTrack) % tracks)];
    }
    const long long stage = std::clamp(played, 1, count);
    return Tracks[static_cast<size_t>(std::min<long long>(tracks - 1, (stage - 1) * tracks / count))];
}

}  // namespace Plume
