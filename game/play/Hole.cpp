/*
 * Clears the stage when something enters the goal collider at the right time. Initialize sets up
 * two subscriptions, one that opens the goal at the first Draw state and one that passes entries
 * to OnGoalEntered. That method accepts a single entry, and only once the goal is open and the
 * state is MoveCrane or StopCrane.
 */
#include "game/play/Hole.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "game/core/MainGameModel.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(Hole)

void Hole::Initialize() {
    if (armed) return;
    armed = true;
    Engine::Collider* goal = goalCollider.get();
    if (!goal) {
        Engine::Log::Errorf("Hole on '{}': goalCollider is not set; this stage cannot be cleared",
                            gameObject()->name());
        return;
    }
    // First ends this subscription after one match; the empty error handler takes the error First
    // raises if the states end before a Draw.
    auto sub = MainGameModel::Instance()
                   ->GameStateAsObservable(this)
                   .First([](GameState s) { return s == GameState::Draw; })
                   .Subscribe([this](GameState) { listening = true; }, [](std::exception_ptr) {});
    Engine::Rx::AddTo(sub, this);
    Engine::Rx::AddTo(
        goal->OnTriggerEnterAsObservable().Subscribe([this](Engine::Collider*) { OnGoalEntered(); }), this);
}

void Hole::OnGoalEntered() {
    if (!listening || done) return;
    const GameState s = MainGameModel::Instance()->GetGameState();
    // Entries in other states are passed over; the goal keeps listening.
    if (s != GameState::MoveCrane && s != GameState::StopCrane) return;
    done = true;
    // The prize is heard landing at once; the clear's own sounds follow.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(GoalSound);
    MainGameModel::Instance()->SetGameState(GameState::Clear);
}

void Hole::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("goalCollider", goalCollider);
}

}  // namespace Plume
