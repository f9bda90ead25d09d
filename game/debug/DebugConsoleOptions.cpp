/*
 * Offers the game's debug actions and values as console rows. Options() wraps the methods in
 * lambdas, and the page reads and changes the game through them. No value is kept here: getters
 * and setters go straight to the shared config or the save data, so the next read shows a change
 * made elsewhere. The numeric setters clamp to the same limits the rows announce, because
 * DebugMenu calls them too. A missing scene object gives a warning, and a missing ad or game
 * manager is passed over quietly.
 */
#include "game/debug/DebugConsoleOptions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/InGameManager.h"
#include "game/core/SceneLoader.h"
#include "game/core/SceneName.h"
#include "game/monetization/AdNetworkManager.h"
#include "sdk/console/DebugConsole.h"

namespace Plume {

namespace {
using Sdk::Console::Option;

// Tenths, as the page steps them, so 2.9999 typed in does not drift.
float Tenths(float v, float lo, float hi) {
    // Rounds first and clamps second: 2.9999 becomes 29.999, then 30, then 3.0, while 12 with a
    // limit of 10 ends as 10. The limits passed in are whole numbers, so clamping does not bring
    // back finer digits.
    return std::clamp(std::round(v * 10) / 10, lo, hi);
}
}  // namespace

// Made on the first call and kept until the program ends. The rows' lambdas hold a bare `this` and
// DebugMenu keeps a reference, so both depend on that lifetime.
const std::shared_ptr<DebugConsoleOptions>& DebugConsoleOptions::Current() {
    static const std::shared_ptr<DebugConsoleOptions> current = std::make_shared<DebugConsoleOptions>();
    return current;
}

void DebugConsoleOptions::OnStartup() {
    Sdk::Console::AddOptionContainer(Current());
}

void DebugConsoleOptions::GameScene() {
    if (SceneLoader* loader = SceneLoader::Instance()) {
        loader->ChangeScene(SceneName::MainGame, nullptr, nullptr);
    } else {
        Engine::Log::Warning("DebugConsoleOptions: no scene loader; the game scene cannot be opened");
    }
}

void DebugConsoleOptions::GameClear() {
    if (auto* manager = Engine::SceneManager::FindObjectOfType<InGameManager>()) {
        manager->GameClearByDebug();
    } else {
        Engine::Log::Warning("DebugConsoleOptions: no in-game manager in the scene; nothing to clear");
    }
    // The panel is hidden even when there was no manager to clear. Current() is null if no console
    // was made.
    if (auto* console = Sdk::Console::DebugConsole::Current()) console->HidePanel();
}

void DebugConsoleOptions::OnAdvertisement() {
    if (AdNetworkManager* ads = AdNetworkManager::Instance()) {
        // The flag is set first, so ShowBanner already runs with ads switched on; OffAdvertisement
        // keeps the same order.
        ads->IsAdsShownByDebug = true;
        ads->ShowBanner();
    }
}

void DebugConsoleOptions::OffAdvertisement() {
    if (AdNetworkManager* ads = AdNetworkManager::Instance()) {
        ads->IsAdsShownByDebug = false;
        ads->HideBanner();
    }
}

int DebugConsoleOptions::StageLevel() const {
    GameManager* gm = GameManager::Instance();
    // Without a game manager the row shows 1, the stage a new save starts with.
    return gm ? gm->GetUserSaveData().StageID() : 1;
}

void DebugConsoleOptions::SetStageLevel(int value) {
    // The limit of 99 belongs to this page, not to the save: a player at stage 150 is shown as
    // 150, but any value set here lands in 1 .. 99. The stage is written to storage at once.
    if (GameManager* gm = GameManager::Instance()) gm->SaveStageID(std::clamp(value, 1, 99));
}

float DebugConsoleOptions::DescentSpeed() const {
    return GameConfig::Instance()->Crane.DescentSpeed;
}
void DebugConsoleOptions::SetDescentSpeed(float value) {
    // Changes the shared config object in place; no save follows here, unlike the stage number.
    GameConfig::Instance()->Crane.DescentSpeed = Tenths(value, 1, 10);
}
float DebugConsoleOptions::RiseSpeed() const {
    return GameConfig::Instance()->Crane.RiseSpeed;
}
void DebugConsoleOptions::SetRiseSpeed(float value) {
    GameConfig::Instance()->Crane.RiseSpeed = Tenths(value, 1, 10);
}
int DebugConsoleOptions::OpenAngle() const {
    return GameConfig::Instance()->Crane.OpenAngle;
}
void DebugConsoleOptions::SetOpenAngle(int value) {
    // Each angle is clamped by itself, and no order between opening and closing is enforced here.
    GameConfig::Instance()->Crane.OpenAngle = std::clamp(value, 1, 120);
}
int DebugConsoleOptions::CloseAngle() const {
    return GameConfig::Instance()->Crane.CloseAngle;
}
void DebugConsoleOptions::SetCloseAngle(int value) {
    GameConfig::Instance()->Crane.CloseAngle = std::clamp(value, 1, 120);
}
bool DebugConsoleOptions::IsFingerShowed() const {
    return GameConfig::Instance()->Ad.IsFingerShowed;
}
void DebugConsoleOptions::SetIsFingerShowed(bool value) {
    GameConfig::Instance()->Ad.IsFingerShowed = value;
}

// Listeners of OptionChanged hear the name before those of PropertyChanged; the test checks this
// order.
void DebugConsoleOptions::OnPropertyChanged(const std::string& propertyName) {
    OptionChanged.Invoke(propertyName);
    PropertyChanged.Invoke(propertyName);
}

// Builds a new list on each call. The order of the entries is the order the tests expect, and the
// category strings tie rows to their groups.
std::vector<Option> DebugConsoleOptions::Options() {
    // Leaves min, max and step at the Option defaults, since an action has no value.
    auto action = [](std::string name, const char* category, const char* text, std::function<void()> f) {
        Option o;
        o.name = std::move(name);
        o.category = category;
        o.displayName = text;
        o.kind = Option::Kind::Action;
        o.invoke = std::move(f);
        return o;
    };
    // Every value crosses as a double, whatever its kind, so the lambdas passed in do the
    // conversion both ways.
    auto value = [](std::string name, const char* category, const char* text, Option::Kind kind, double lo,
                    double hi, double step, std::function<double()> get, std::function<void(double)> set) {
        Option o;
        o.name = std::move(name);
        o.category = category;
        o.displayName = text;
        o.kind = kind;
        o.min = lo;
        o.max = hi;
        o.step = step;
        o.get = std::move(get);
        o.set = std::move(set);
        return o;
    };
    using K = Option::Kind;
    // Int rows round to the nearest whole number, so 44.6 sets 45 where a plain cast would give
    // 44. The bool row reads as 1 or 0 and takes any non-zero value as true.
    return {
        action("GameScene", category1, "ゲームシーン", [this] { GameScene(); }),
        action("GameClear", category1, "ゲームクリア", [this] { GameClear(); }),
        value(
            "StageLevel", category2, "レベル設定", K::Int, 1, 99, 1, [this] { return StageLevel(); },
            [this](double v) { SetStageLevel(static_cast<int>(std::lround(v))); }),
        value(
            "DescentSpeed", category3, "クレーンが降下する速度", K::Float, 1, 10, 0.1,
            [this] { return DescentSpeed(); }, [this](double v) { SetDescentSpeed(static_cast<float>(v)); }),
        value(
            "RiseSpeed", category3, "クレーンが上昇する速度", K::Float, 1, 10, 0.1,
            [this] { return RiseSpeed(); }, [this](double v) { SetRiseSpeed(static_cast<float>(v)); }),
        value(
            "OpenAngle", category3, "クレーンを開く角度", K::Int, 1, 120, 1, [this] { return OpenAngle(); },
            [this](double v) { SetOpenAngle(static_cast<int>(std::lround(v))); }),
        value(
            "CloseAngle", category3, "クレーンを閉じる角度", K::Int, 1, 120, 1,
            [this] { return CloseAngle(); },
            [this](double v) { SetCloseAngle(static_cast<int>(std::lround(v))); }),
        action("OnAdvertisement", category4, "表示", [this] { OnAdvertisement(); }),
        action("OffAdvertisement", category4, "非表示", [this] { OffAdvertisement(); }),
        value(
            "IsFingerShowed", category4, "指を表示するか", K::Bool, 0, 1, 1,
            [this] { return IsFingerShowed() ? 1 : 0; }, [this](double v) { SetIsFingerShowed(v != 0); }),
    };
}

}  // namespace Plume

ENGINE_STARTUP(AfterSceneLoad, Plume::DebugConsoleOptions::OnStartup)
