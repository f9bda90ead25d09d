#pragma once
#include "engine/core/Component.h"
#include "engine/platform/Screen.h"

namespace Plume {

enum class SafeAreaRevisionType { Scale = 0, Anchor = 1 };

// Fits its rectangle, once at start, to the safe area and to the design's aspect-ratio limits.
class SafeAreaRevision : public Engine::Behaviour {
    ENGINE_TYPE(SafeAreaRevision, Engine::Behaviour, "Plume.SafeAreaRevision")

public:
    SafeAreaRevisionType revisionType = SafeAreaRevisionType::Scale;
    bool isRevisionX = true;
    bool isFit = false;
    bool isLetterBox = true;

    // The start-time fit (also for tests).
    void Apply();
    void Start() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::ScreenLayoutListener relayout;  // fits again when the screen changes shape
};

}  // namespace Plume
