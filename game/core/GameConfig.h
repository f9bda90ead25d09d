#pragma once
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"

namespace Plume {

// The game's tunable values, the built-in resource "GameConfig" (resources/GameConfig.json).
// The debug console changes crane and finger values on the loaded object; they last until exit.
class GameConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(GameConfig, Engine::ScriptableObject, "Plume.GameConfig")

public:
    static constexpr const char* ConfigName = "GameConfig";

    struct LineSettings {
        float DefaultCubeColliderSize = 0.75f;  // reserved
        float DrawingWidth = 1.0f;              // line start width, world units; arm boxes are 0.8 x this
        float DrawStartThreshold = 0.5f;        // finger travel before a stroke begins, world units
        float SleepThreshold = 0.3f;            // reserved
        float DrawRestartDistance = 0.1f;       // how near the stop point an interrupted stroke resumes
        void Serialize(Engine::Archive& ar);
    };
    struct CraneSettings {
        float DescentSpeed = 3.0f;  // world units per second
        float RiseSpeed = 3.0f;     // world units per second
        int OpenAngle = 30;         // degrees
        int CloseAngle = 60;        // degrees; positive closes inward (counter-clockwise-positive angles)
        void Serialize(Engine::Archive& ar);
    };
    struct AdSetting {
        int AdStartStageID = 3;       // first reached stage whose clear may be followed by an interstitial
        bool IsFingerShowed = false;  // a finger marker follows the stroke
        void Serialize(Engine::Archive& ar);
    };

    LineSettings Line;
    CraneSettings Crane;
    AdSetting Ad;

    // The loaded asset, loaded on first use and cached. When the resource is missing or unreadable
    // the error is logged and a default-valued object is used, so that readers never see null.
    static GameConfig* Instance();

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
