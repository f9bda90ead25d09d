// Goal, switches and barriers on the shipped stages, stepped at 1/60 s.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/StageTemplate.h"
#include "game/play/Crane.h"
#include "game/play/ElectricGimmick.h"
#include "game/play/Hole.h"
#include "game/play/LineManager.h"
#include "game/play/NoDrawZone.h"
#include "game/play/PlayLayers.h"
#include "game/play/PlayTestSupport.h"
#include "game/play/Prize.h"
#include "game/play/SwitchManager.h"
#include "game/play/SwitchObject.h"

namespace Plume {
namespace {

class GimmicksTest : public Testing::PlayFixture {
public:
    // The saved stage has to be set before booting, since the boot goes to it. A failed ASSERT
    // leaves only this function, so the calling test still runs on to its own checks.
    void Boot(int stage) {
        SetSaved(stage);
        ASSERT_TRUE(BootToStage());
        h.Step(2);
    }
    // Looked up anew on each call, so it stays right after a Reboot. Null when the scene has no
    // prize, which is why tests assert on it before use.
    Engine::Rigidbody* PrizeBody() const {
        Prize* p = Engine::SceneManager::FindObjectOfType<Prize>();
        return p ? p->PrizeRigidBody() : nullptr;
    }
};

TEST_F(GimmicksTest, ThePrizeIsReleasedByTheLastOfThreeSwitchesAndEachCountsOnce) {
    Boot(FirstStageWith("Plume.Game.SwitchObject", 3));
    auto switches = Engine::SceneManager::FindObjectsOfType<Game::SwitchObject>();
    ASSERT_EQ(switches.size(), 3u);
    ASSERT_NE(PrizeBody(), nullptr);
    EXPECT_TRUE(PrizeBody()->isKinematic);
    switches[0]->On();
    switches[0]->On();  // the same switch again
    switches[1]->On();
    EXPECT_EQ(SwitchManager::Instance()->SwitchCount(), 3);
    // Three On() calls have been made on two switches. Counting calls instead of switches would
    // give 3 here and release the prize too early.
    EXPECT_EQ(SwitchManager::Instance()->PushedCount(), 2);
    EXPECT_TRUE(PrizeBody()->isKinematic);
    switches[2]->On();
    // Checked without a step in between: the last On() releases the prize within the call itself.
    // The animator flag below is read only after two steps.
    EXPECT_FALSE(PrizeBody()->isKinematic);
    h.Step(2);
    EXPECT_TRUE(switches[2]->switchAnimator->GetBool("Is_Push"));
}

TEST_F(GimmicksTest, AGoalEntryWhileDrawingDoesNotClearButTheGoalKeepsListening) {
    Boot(FirstStageWith("Plume.SwitchManager", 1));  // the prize hangs over the hole
    Engine::Rigidbody* prize = PrizeBody();
    ASSERT_NE(prize, nullptr);
    SwitchManager::Instance()->StartGimmick();  // it drops into the hole while the player draws
    // 90 steps are 1.5 s, time for the prize to fall into the goal while the state is still Draw.
    // That entry must neither clear the stage nor use up the goal's one clear.
    h.Step(90);
    EXPECT_EQ(Count("cleared"), 0);
    EXPECT_EQ(State(), GameState::Draw);
    Hole* hole = StageTemplate::GetHole();
    ASSERT_NE(hole, nullptr);
    EXPECT_TRUE(hole->IsListening());
    // Out of the hole and in again, now that the crane moves.
    MainGameModel::Instance()->SetGameState(GameState::MoveCrane);
    // The goal reacts to entering, not to being inside, so the prize must first leave the trigger.
    // The two steps let physics notice that before the prize is put back above the hole.
    prize->MovePosition({0, 3, 0});
    h.Step(2);
    const Engine::Vector3 above = hole->transform()->position();
    prize->MovePosition({above.x, above.y + 2.0f, 0});
    ASSERT_TRUE(StepUntilCount("cleared", 1, 120));
    EXPECT_EQ(State(), GameState::Clear);
}

TEST_F(GimmicksTest, OnlyStageBodiesReachTheGoalNeverTheCraneOrItsArms) {
    // Default is the control case: the same probe on that layer must clear the stage, which shows
    // that the drop really reaches the goal and that the zeros of the other layers come from the
    // layer alone.
    for (int layer : {Game::PlayLayers::ArmRoot, Game::PlayLayers::Arm, Game::PlayLayers::Crane,
                      Game::PlayLayers::Default}) {
        SCOPED_TRACE(layer);
        // A clear changes the game state and the event count, so each layer starts from a fresh
        // boot.
        Reboot();
        Boot(FirstStageWith("Plume.SwitchManager", 1));  // the prize hangs over the hole
        // The goal ignores entries during Draw, so without this state even the Default probe would
        // not count. The switches are left alone, so the prize keeps hanging and only the probe
        // can fall in.
        MainGameModel::Instance()->SetGameState(GameState::MoveCrane);
        h.Step();
        const Engine::Vector3 goal = StageTemplate::GetHole()->transform()->position();
        Engine::GameObject* probe = Engine::GameObject::Create("Probe");
        probe->setLayer(layer);
        probe->transform()->setPosition({goal.x, goal.y + 1.5f, 0});
        probe->AddComponent<Engine::Rigidbody>();  // dropped into the hole
        probe->AddComponent<Engine::BoxCollider>()->size = {0.4f, 0.4f, 1};
        h.Step(60);
        EXPECT_EQ(Count("cleared"), layer == Game::PlayLayers::Default ? 1 : 0);
    }
}

TEST_F(GimmicksTest, AnArmDrawnIntoABarrierFreezesTheCraneAndFailsThreeSecondsLater) {
    Boot(FirstStageWith("Plume.ElectricGimmick", 1));
    ASSERT_TRUE(h.StepUntil([&] { return Manager()->lineManager->IsInitialized(); }, 60));
    ElectricGimmick* barrier = Engine::SceneManager::FindObjectOfType<ElectricGimmick>();
    ASSERT_NE(barrier, nullptr);
    Crane* crane = Manager()->crane.get();
    const Engine::Vector3 field = barrier->transform()->position();
    // From the hinge on the barrier's side.
    const bool right = field.x > crane->transform()->position().x;
    const Engine::Vector3 hinge = (right ? crane->armRootR : crane->armRootL)->position();
    // A careless stroke from the hinge straight into the field, while still drawing.
    Engine::Input::InjectPress(0, Screen({hinge.x, hinge.y}));
    h.Step();
    const int steps = 60;
    // The stroke is spread over 60 steps, one second, so the arm grows towards the field bit by
    // bit; at k = 30 the pointer is halfway. The float difference is multiplied by k before the
    // division, so no integer division takes place.
    for (int k = 1; k <= steps; ++k) {
        Engine::Input::InjectMove(0, Screen({hinge.x + (field.x - hinge.x) * k / steps,
                                             hinge.y + (field.y - hinge.y) * k / steps}));
        h.Step();
    }
    h.Step(3);
    // The pointer is still down here: the barrier strikes while the arm is being drawn, without
    // waiting for the release further down.
    EXPECT_TRUE(barrier->IsTriggered());
    EXPECT_TRUE(crane->IsSparked());
    EXPECT_EQ(State(), GameState::DelayGameOver);
    int zaps = 0;
    // Each matching event adds 1. The total must stay at 1 although the stroke goes on into the
    // field, because the barrier reacts only to its first entry.
    for (auto& e : Engine::Trace::Captured()) zaps += e["event"] == "soundPlayed" && e["name"] == "Zap";
    EXPECT_EQ(zaps, 1);
    Engine::Input::InjectRelease(0, Screen({field.x, field.y}));
    // 240 steps are 4 s, which leaves a second to spare over the barrier's 3 s delay.
    ASSERT_TRUE(StepUntilCount("gameOver", 1, 240));
    EXPECT_EQ(Last("gameOver")["reason"], "barrier");
}

// Goal, switch and barrier hear the collider their field names, wherever it sits, and only it: a
// trigger on their own object that is not that collider is passed over.
TEST_F(GimmicksTest, GimmicksListenToTheColliderTheirFieldNames) {
    // Makes a 2 by 2 trigger at height 60. The position is set after the parent, so x is a world
    // coordinate with or without one. Boxes at 80 and 50 reach only one unit to each side, so a
    // ball can be inside one and far from the other.
    auto trigger = [](const char* name, Engine::GameObject* parent, float x) {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent->transform());
        go->transform()->setPosition({x, 60, 0});
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 1};
        return box;
    };
    enum class Kind { Goal, Switch, Barrier };
    for (Kind kind : {Kind::Goal, Kind::Switch, Kind::Barrier}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Reboot();
        Boot(2);  // past the title: the state is Draw
        Engine::GameObject* holder = Engine::GameObject::Create("holder");
        holder->transform()->setPosition({80, 60, 0});
        trigger("decoy", holder, 80);  // a child trigger of the holder, not named
        // A second decoy, this time on the gimmick's own object, where a listener that ignored its
        // field would most likely look.
        holder->AddComponent<Engine::BoxCollider>()->isTrigger = true;
        Engine::BoxCollider* named = trigger("named", nullptr, 50);  // another object entirely
        Hole* hole = nullptr;
        Game::SwitchObject* button = nullptr;
        ElectricGimmick* barrier = nullptr;
        if (kind == Kind::Goal) {
            hole = holder->AddComponent<Hole>();
            hole->goalCollider = named;
            // Hole subscribes in Initialize, so it is enough to set the collider before this call.
            // It also has to run before the switch to MoveCrane below, because the goal opens only
            // on seeing Draw.
            hole->Initialize();
        } else if (kind == Kind::Switch) {
            holder->SetActive(false);
            button = holder->AddComponent<Game::SwitchObject>();
            button->switchCollider = named;
            holder->SetActive(true);
        } else {
            // Adding the component to an active object would run OnEnable with no collider set.
            // The barrier would log an error, mark itself as listening and never subscribe, so the
            // object is switched on only once the field is filled.
            holder->SetActive(false);
            barrier = holder->AddComponent<ElectricGimmick>();
            barrier->electricCollider = named;
            holder->SetActive(true);
        }
        h.Step();
        MainGameModel::Instance()->SetGameState(GameState::MoveCrane);
        Engine::GameObject* ball = Engine::GameObject::Create("ball");
        ball->transform()->setPosition({80, 60, 0});  // inside the holder's own triggers
        auto* body = ball->AddComponent<Engine::Rigidbody>();
        // Without gravity the ball stays among the decoys until it is moved on purpose.
        body->gravityScale = 0;
        ball->AddComponent<Engine::CircleCollider>()->radius = 0.3f;
        h.Step(3);
        // Reads the result afresh at each call, so the same check serves before and after the
        // move. The goal is judged by its event, the other two by their own flags.
        auto reacted = [&] {
            return kind == Kind::Goal     ? Count("cleared") == 1
                   : kind == Kind::Switch ? button->IsPushed()
                                          : barrier->IsTriggered();
        };
        EXPECT_FALSE(reacted()) << "heard a trigger that is not the named one";
        // Now into the named trigger, 30 units from the holder. This half shows that the silence
        // before came from the choice of collider and not from a gimmick that hears nothing.
        body->MovePosition({50, 60, 0});
        h.Step(3);
        EXPECT_TRUE(reacted());
    }
}

TEST_F(GimmicksTest, SetScaleYSizesTheBarrier) {
    Boot(FirstStageWith("Plume.ElectricGimmick", 1));
    ElectricGimmick* barrier = Engine::SceneManager::FindObjectOfType<ElectricGimmick>();
    ASSERT_NE(barrier, nullptr);
    struct Case {
        float scale, ends, block, field, life;
    };
    // Ends and spark life double with the scale, but the boxes do not: the block goes from 7.5 to
    // 13.5 and the field from 5 to 11, because their fixed parts stay the same.
    for (const Case& c : {Case{1, 3, 7.5f, 5, 0.125f}, Case{2, 6, 13.5f, 11, 0.25f}}) {
        barrier->SetScaleY(c.scale);
        EXPECT_FLOAT_EQ(barrier->topBox->localPosition().y, c.ends);
        EXPECT_FLOAT_EQ(barrier->bottomBox->localPosition().y, -c.ends);
        EXPECT_FLOAT_EQ(barrier->touchBlockCollider->size.y, c.block);
        // The barrier refers to its field as a plain Collider, so the cast is needed to reach the
        // box size.
        EXPECT_FLOAT_EQ(dynamic_cast<Engine::BoxCollider*>(barrier->electricCollider.get())->size.y, c.field);
        EXPECT_FLOAT_EQ(barrier->topElectricEffect->startLifetime, c.life);
    }
}

// A stage's no-draw zones trade their plain box for the hatched look with the crossed-out pen;
// the box stays (it is the zone's extent) but draws nothing; other shapes are left alone.
TEST_F(GimmicksTest, NoDrawZonesShowWhatTheyAre) {
    ASSERT_TRUE(BootToStage());
    Engine::GameObject* root = Engine::GameObject::Create("zones");
    Engine::GameObject* zone = Engine::GameObject::Create("zone");
    zone->transform()->SetParent(root->transform());
    zone->setLayer(Game::PlayLayers::CannotDraw);
    auto* box = zone->AddComponent<Engine::ShapeRenderer>();
    box->size = {1.6f, 0.5f};
    box->color = {0.6f, 0.6f, 0.65f, 0.45f};
    Engine::GameObject* wall = Engine::GameObject::Create("wall");
    wall->transform()->SetParent(root->transform());
    auto* plain = wall->AddComponent<Engine::ShapeRenderer>();
    Game::NoDrawZone::Decorate(root);
    // The second call is deliberate: decorating again must not add another look, hence the count
    // of exactly one below.
    Game::NoDrawZone::Decorate(root);
    ASSERT_EQ(root->GetComponentsInChildren<Game::NoDrawZone>().size(), 1u);
    auto* look = zone->GetComponent<Game::NoDrawZone>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->size.x, 1.6f);
    EXPECT_EQ(look->color.a, 0.45f);
    EXPECT_TRUE(box->enabled());
    EXPECT_FALSE(box->fill);
    // The wall is not on the CannotDraw layer, so it must keep its fill although it hangs under
    // the same root.
    EXPECT_TRUE(plain->fill);
    // The shipped stages' zones get it as they are built.
    for (auto* z : Engine::SceneManager::FindObjectsOfType<Engine::ShapeRenderer>()) {
        if (z->gameObject()->layer() == Game::PlayLayers::CannotDraw &&
            z->shape == Engine::ShapeRenderer::Shape::Box && z->gameObject() != zone) {
            EXPECT_NE(z->gameObject()->GetComponent<Game::NoDrawZone>(), nullptr) << z->gameObject()->Path();
        }
    }
}

}  // namespace
}  // namespace Plume
