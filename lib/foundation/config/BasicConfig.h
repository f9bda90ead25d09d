#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ScriptableObject.h"
#include "lib/foundation/config/GpuData.h"

namespace Zelk {

// The application-wide configuration asset, file resources/Zelk.Basic.Config.json:
// {"type": "Zelk.BasicConfig", "fields": {"isDebugMode": false, "buildNumber": "1",
//  "encryptHashKey": "...", "androidGpuList": [{"spec": 2, "gpuName": "Adreno", "modelNumber": 600}], ...}}.
// Owned by the asset database; callers never keep the pointer across frames. Main thread only.
class BasicConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(BasicConfig, Engine::ScriptableObject, "Zelk.BasicConfig")

public:
    static constexpr const char* ConfigName = "Zelk.Basic.Config";

    // The cached asset, loaded by ConfigName when the cache is empty. Null, logged once with the
    // resource name, when the asset is missing, malformed or of another type; a failed load is
    // retried only after the engine is initialized again or after ClearCache.
    static BasicConfig* Instance();
    static void ClearCache();

    // Command-line override of IsDebugMode (--debug / --no-debug); nullopt follows the asset.
    // Kept across engine restarts: the app sets it once before booting.
    static void SetDebugModeOverride(std::optional<bool> value);
    static std::optional<bool> DebugModeOverride();
    // The debug switch as every reader should see it: the override, else the asset's flag, else
    // false when the asset is unavailable.
    static bool DebugModeEnabled();

    const std::vector<GpuData>& IOSGpuList() const { return iOSGpuList; }
    const std::vector<GpuData>& AndroidGpuList() const { return androidGpuList; }
    bool IsProduction() const { return isProduction; }
    bool IsSandBox() const { return isSandBox; }
    // The asset's flag, replaced by the override when one is set.
    bool IsDebugMode() const;
    // Empty when absent from the asset.
    const std::string& BuildVersion() const { return buildVersion; }
    // Key text of the encrypted save data (its first 16 characters are used); empty when absent.
    const std::string& EncryptHashKey() const { return encryptHashKey; }
    const std::string& BuildNumber() const { return buildNumber; }

    void Serialize(Engine::Archive& ar) override;

private:
    std::vector<GpuData> iOSGpuList;
    std::vector<GpuData> androidGpuList;
    bool isProduction = false;
    bool isSandBox = false;
    bool isDebugMode = false;
    std::string buildVersion;
    std::string encryptHashKey;
    std::string buildNumber;
};

}  // namespace Zelk
