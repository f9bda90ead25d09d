#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/StageData.h"

namespace Plume {

class InGameManager;

// The --autoplay bot: plays each attempt through the same injected touches a finger makes. It taps
// through the title and the tutorial, draws the played stage's stored solution, and presses the
// next-stage button once it shows. Lives in the main game scene; does nothing unless autoplay is on
// (or `force` is set, for tests).
class AutoPlayer : public Engine::Behaviour {
    ENGINE_TYPE(AutoPlayer, Engine::Behaviour, "Plume.AutoPlayer")

public:
    using OverlayHandler = std::function<std::optional<Engine::Vector2>()>;
    // Asked in order every frame before the bot's own step; the first that returns a screen point
    // gets a tap there (press this frame, release the next) and the bot does nothing else that frame.
    // Returns an id for RemoveOverlayHandler.
    static int AddOverlayHandler(OverlayHandler handler);
    // Drops one handler (tests drop theirs; those of other rooms stay).
    static void RemoveOverlayHandler(int id);
    static size_t OverlayHandlerCount();

    // Frames to wait in Draw before the first stroke (tests use it to start at every step phase).
    static inline int drawDelayFrames = 0;
    // Draws the stage's deliberately wrong strokes instead of its solution (tests).
    static inline bool useWrongSolution = false;
    // Strokes to draw in place of the stage's own (tools that try many strokes); null: the stage's.
    // Drawn like the stored ones: moved so that each begins on its hinge where it really is.
    static inline const std::vector<StageData::Stroke>* strokeOverride = nullptr;

    bool force = false;
    // World units the finger moves per frame while drawing.
    float strokeSpeed = 0.12f;

    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    struct Step {
        enum class Kind { Press, Move, Release, Wait } kind;
        Engine::Vector2 world;  // Press/Move/Release: the finger's world point
    };
    bool Active() const;
    void QueueStrokes(const StageData& data);
    void Tap(Engine::Vector2 screen);
    bool RunScript();
    static Engine::Vector2 ToScreen(Engine::Vector2 world);

    std::deque<Step> script;
    // Found once: a search of the scene every frame was most of an autoplay run's time.
    Engine::Ref<InGameManager> inGameManager;
    bool pressed = false;  // a tap is down, released next frame
    Engine::Vector2 pressedAt;
    bool titleTapped = false;
    bool tutorialTapped = false;
    bool strokesQueued = false;
    int nextCooldown = 0;
    int drawWait = 0;
    int idle = 0;
};

}  // namespace Plume
