#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "sdk/console/ConsoleOptions.h"

namespace Plume {

// The game's rows on the debug console's options page: scene jump, instant clear, stage number,
// crane tuning and ad switches. Registered with the console's options registry in every build.
// Main thread only.
class DebugConsoleOptions : public Sdk::Console::IOptionsContainer {
public:
    static constexpr const char* category1 = "シーン遷移";
    static constexpr const char* category2 = "ステージ設定";
    static constexpr const char* category3 = "クレーン設定";
    static constexpr const char* category4 = "広告表示設定";

    static const std::shared_ptr<DebugConsoleOptions>& Current();
    // Launch entry, after the first scene has loaded: registers Current with the console.
    static void OnStartup();

    // Actions.
    void GameScene();
    void GameClear();
    void OnAdvertisement();
    void OffAdvertisement();
    // Values (setters keep the page's ranges).
    int StageLevel() const;
    void SetStageLevel(int value);
    float DescentSpeed() const;
    void SetDescentSpeed(float value);
    float RiseSpeed() const;
    void SetRiseSpeed(float value);
    int OpenAngle() const;
    void SetOpenAngle(int value);
    int CloseAngle() const;
    void SetCloseAngle(int value);
    bool IsFingerShowed() const;
    void SetIsFingerShowed(bool value);

    // Raises OptionChanged (the console's callback) and PropertyChanged with the name. The setters
    // above do not call it.
    void OnPropertyChanged(const std::string& propertyName);
    Engine::Event<const std::string&> OptionChanged;
    Engine::Event<const std::string&> PropertyChanged;

    std::vector<Sdk::Console::Option> Options() override;
};

}  // namespace Plume
