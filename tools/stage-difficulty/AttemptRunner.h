#pragma once
#include <string>
#include <vector>

#include "game/core/StageData.h"

namespace Plume::Tools {

// Plays single attempts of authored stages in this process: a fresh headless engine over the
// assets folder for each (so an attempt never depends on the ones before it), the bot drawing the
// given strokes, stepped at 1/60 s until the attempt is decided. One runner per process.
class AttemptRunner {
public:
    enum class Outcome { Cleared, Failed, Undecided, NotBuilt };

    // `scratch`: a folder of this runner's own for the settings file and the data folder.
    AttemptRunner(std::string assetsRoot, std::string scratch);

    // Plays `stage` with `strokes` (world points, each beginning on its hinge; null: the stage's
    // stored solution), the first stroke starting `phase` frames into the drawing.
    Outcome Play(int stage, const std::vector<StageData::Stroke>* strokes, int phase = 0);

    // The stage's stored right strokes and its crane start, read from the assets without booting.
    // False when the stage's data cannot be read.
    bool ReadStage(int stage, std::vector<StageData::Stroke>& solution, Engine::Vector2& start) const;
    // The stage count of the assets (0 when unreadable).
    int StageCount() const;

private:
    std::string assets;
    std::string dir;
};

const char* ToString(AttemptRunner::Outcome outcome);

}  // namespace Plume::Tools
