/*
 * Plays a stage through injected touches, with at most one input action per Update. A tap spans
 * two frames: Tap presses, and the next Update releases. Drawing goes through a queue:
 * QueueStrokes turns strokes into press, move, wait and release steps in world points, and
 * RunScript plays one step a frame. Update gives out the finger in a fixed order: a pending
 * release, idle frames, the queue, the overlay handlers, and last the step for the current game
 * state.
 */
#include "game/play/AutoPlayer.h"

#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/core/InGameManager.h"
#include "game/core/LaunchOptions.h"
#include "game/core/MainGameModel.h"
#include "game/core/SceneLoader.h"
#include "game/core/StageData.h"
#include "game/play/Crane.h"
#include "game/play/LineManager.h"
#include "game/ui/LoadingView.h"
#include "game/ui/MainGameUiScene.h"

namespace Plume {

ENGINE_REGISTER_TYPE(AutoPlayer)

namespace {
// The bot's finger; far from 0 so a person's mouse (finger 0) is not confused with it.
constexpr int BotFinger = 7;

// Built on first use, so a handler can be added during static start-up whatever order the files
// are set up in.
std::vector<std::pair<int, AutoPlayer::OverlayHandler>>& Handlers() {
    static std::vector<std::pair<int, AutoPlayer::OverlayHandler>> handlers;
    return handlers;
}
int nextHandlerId = 1;
}  // namespace

// Ids start at 1 and are not reused. An empty handler gets 0, which RemoveOverlayHandler matches
// to nothing.
int AutoPlayer::AddOverlayHandler(OverlayHandler handler) {
    if (!handler) return 0;
    Handlers().emplace_back(nextHandlerId, std::move(handler));
    return nextHandlerId++;
}
void AutoPlayer::RemoveOverlayHandler(int id) {
    std::erase_if(Handlers(), [id](const auto& h) { return h.first == id; });
}
size_t AutoPlayer::OverlayHandlerCount() {
    return Handlers().size();
}

bool AutoPlayer::Active() const {
    return force || LaunchOptions::Current().autoplay;
}

Engine::Vector2 AutoPlayer::ToScreen(Engine::Vector2 world) {
    Engine::Camera* cam = Engine::Camera::main();
    if (!cam) return world;
    Engine::Vector3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
}

void AutoPlayer::Tap(Engine::Vector2 screen) {
    Engine::Input::InjectPress(BotFinger, screen);
    pressed = true;
    pressedAt = screen;
}

void AutoPlayer::QueueStrokes(const StageData& data) {
    Crane* crane = Engine::SceneManager::FindObjectOfType<Crane>();
    const auto& strokes = strokeOverride     ? *strokeOverride
                          : useWrongSolution ? data.WrongSolution()
                                             : data.Solution();
    for (const StageData::Stroke& stroke : strokes) {
        if (stroke.points.empty()) continue;
        // Begin on the hinge where it really is; the stored first point is where it was authored,
        // and the rest of the stroke keeps its shape relative to it.
        Engine::Vector2 start = stroke.points.front();
        Engine::Transform* root =
            crane ? (stroke.isRight ? crane->armRootR.get() : crane->armRootL.get()) : nullptr;
        if (root) start = {root->position().x, root->position().y};
        // With a stored first point of (1, 2) and the hinge at (1.2, 2.1), the shift is (0.2,
        // 0.1), and a stored (3, 4) is drawn at (3.2, 4.1). Without a crane or root the shift is
        // zero.
        const Engine::Vector2 shift{start.x - stroke.points.front().x, start.y - stroke.points.front().y};
        script.push_back({Step::Kind::Press, start});
        script.push_back({Step::Kind::Wait, start});
        Engine::Vector2 at = start;
        for (size_t i = 1; i < stroke.points.size(); ++i) {
            const Engine::Vector2 to{stroke.points[i].x + shift.x, stroke.points[i].y + shift.y};
            const float dx = to.x - at.x, dy = to.y - at.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            // Rounded up so that no move is longer than strokeSpeed: a length of 0.5 at 0.12 gives
            // 4.17, so 5 moves of 0.1. The minimum of 1 keeps a move for a repeated point, whose
            // length is 0. strokeSpeed has to be above zero.
            const int steps = std::max(1, static_cast<int>(std::ceil(len / strokeSpeed)));
            for (int k = 1; k <= steps; ++k)
                script.push_back({Step::Kind::Move, {at.x + dx * k / steps, at.y + dy * k / steps}});
            at = to;
        }
        // Hold still a few frames so the last point is taken before the lift.
        for (int k = 0; k < 3; ++k) script.push_back({Step::Kind::Wait, at});
        script.push_back({Step::Kind::Release, at});
        // These two waits come on top of the two idle frames that RunScript sets on release, so
        // four frames pass before the next stroke's press.
        script.push_back({Step::Kind::Wait, at});
        script.push_back({Step::Kind::Wait, at});
    }
}

bool AutoPlayer::RunScript() {
    if (script.empty()) return false;
    Step step = script.front();
    script.pop_front();
    // Projected when the step is played, not when it is queued, so the finger stays on its world
    // point even if the camera moves during a stroke.
    const Engine::Vector2 screen = ToScreen(step.world);
    switch (step.kind) {
        case Step::Kind::Press:
            Engine::Input::InjectPress(BotFinger, screen);
            break;
        case Step::Kind::Move:
            Engine::Input::InjectMove(BotFinger, screen);
            break;
        case Step::Kind::Release:
            Engine::Input::InjectRelease(BotFinger, screen);
            idle = 2;
            break;
        case Step::Kind::Wait:
            break;
    }
    // True for a Wait too: a step that injects nothing still uses up the frame.
    return true;
}

void AutoPlayer::Update() {
    if (!Active()) return;
    if (pressed) {
        Engine::Input::InjectRelease(BotFinger, pressedAt);
        pressed = false;
        idle = 2;
        return;
    }
    // An ended touch still counts in its frame: a press right after it would join the old touch.
    if (idle > 0) {
        --idle;
        return;
    }
    // A stroke in progress runs to its end before anything else takes the finger.
    if (RunScript()) return;
    // Reached only with no tap held, no idle frames left and an empty queue. A handler must not
    // add or remove handlers during its call, since the list is being walked.
    for (auto& [id, handler] : Handlers()) {
        if (auto point = handler()) {
            Tap(*point);
            return;
        }
    }
    // A person sees only the loading screen until it goes: wait for the stage to show.
    if (SceneLoader* loader = SceneLoader::Instance()) {
        LoadingView* view = loader->loadingView.get();
        if (view && view->gameObject()->activeInHierarchy()) return;
    }
    if (!inGameManager)
        inGameManager = Engine::Ref<InGameManager>(Engine::SceneManager::FindObjectOfType<InGameManager>());
    InGameManager* manager = inGameManager.get();
    if (!manager || manager->IsAttemptEnded()) return;
    const GameState state = MainGameModel::Instance()->GetGameState();
    const Engine::Vector2 centre{Engine::Screen::width() / 2.0f, Engine::Screen::height() / 2.0f};
    switch (state) {
        case GameState::Title:
            // The flag is set only once stage data exists, so earlier frames try again. Nothing
            // clears this flag, tutorialTapped or strokesQueued, so one component does each of
            // these once.
            if (!titleTapped && manager->CurrentStageData()) {
                titleTapped = true;
                Tap(centre);
            }
            return;
        case GameState::Tutorial:
            if (!tutorialTapped) {
                tutorialTapped = true;
                Tap(centre);
            }
            return;
        case GameState::Draw: {
            if (strokesQueued) return;
            Game::LineManager* lines = manager->lineManager.get();
            StageData* data = manager->CurrentStageData();
            if (!data || !lines || !lines->IsInitialized()) return;
            // Counts only frames in which the stage data and lines are ready. A delay of 0 draws
            // at once; a delay of 2 returns twice and draws on the third frame.
            if (drawWait++ < drawDelayFrames) return;
            strokesQueued = true;
            QueueStrokes(*data);
            // Plays the first press in this same frame instead of the next one.
            RunScript();
            return;
        }
        case GameState::InterstatialCompleted: {
            MainGameUiScene* ui = MainGameUiScene::Instance();
            // Again after a while, should a tap be lost (a throttled or covered button).
            if (nextCooldown > 0) --nextCooldown;
            // After a tap, the release and two idle frames return before the countdown, so with
            // nothing else in the way the next tap comes 43 frames later: 3 frames, then 40
            // decrements.
            if (nextCooldown == 0 && ui && ui->IsNextButtonShown()) {
                nextCooldown = 40;
                Tap(ui->NextButtonScreenCenter());
            }
            return;
        }
        default:
            return;
    }
}

void AutoPlayer::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("force", force);
    ar.Field("strokeSpeed", strokeSpeed);
}

}  // namespace Plume
