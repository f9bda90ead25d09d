#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"
#include "lib/network/NetworkTypes.h"

namespace Zelk::Network {

// One server description per environment.
struct NetworkTypeSettings {
    NetworkType networkType = NetworkType::VM;
    ProtocolType protocolType = ProtocolType::Http;
    // Host (with optional port and path prefix), no scheme, no trailing slash.
    std::string hostName;
    // The envelope's key before the server issues one: at least 32 characters. A secret: it lives
    // in this configuration only and is never logged.
    std::string initialSharedKey;
    void Serialize(Engine::Archive& ar);
};

// Thrown by the reads of the selected settings when no entry matches the configured type.
class NetworkConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The network configuration asset, resources/Zelk.Network.Config.json:
// {"type": "Zelk.Network.NetworkConfig", "fields": {"isConnectServer": true, "networkType": 0,
//  "settingList": [{"networkType": 0, "protocolType": 0, "hostName": "127.0.0.1:8765",
//  "initialSharedKey": "..."}], "timeoutSeconds": 10, "retryCount": 2}}. Enumerations are integers.
// Main thread only.
class NetworkConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(NetworkConfig, Engine::ScriptableObject, "Zelk.Network.NetworkConfig")

public:
    static constexpr const char* ConfigName = "Zelk.Network.Config";

    // A configuration from JSON text: the asset form above or its "fields" object alone. Null
    // with `error` set when the text does not fit.
    static std::unique_ptr<NetworkConfig> FromJson(std::string_view text, std::string* error = nullptr);

    bool IsConnectServer() const { return isConnectServer; }
    NetworkType Type() const { return networkType; }
    // The first entry of settingList whose type is the configured one (cached). Throws
    // NetworkConfigError when there is none, as do the four reads below.
    const NetworkTypeSettings& CurrentNetworkSettings();
    Network::ProtocolType ProtocolType() { return CurrentNetworkSettings().protocolType; }
    const std::string& HostName() { return CurrentNetworkSettings().hostName; }
    const std::string& InitialSharedKey() { return CurrentNetworkSettings().initialSharedKey; }
    // "Http://host/" or "Https://host/" (the manager lower-cases request URLs).
    std::string InitialApiUrl();
    float TimeoutSeconds() const { return timeoutSeconds; }
    int RetryCount() const { return retryCount; }
    // The running platform's PlatformType value: 2 on Android, 1 on iPhone, -1 (Others) on the
    // desktop.
    static int Platform();
    // The device model cut before its first "." with every space removed.
    static std::string Device();
    static std::string CutDeviceModel(std::string_view model);
    // Tools: points the selected entry at `url` ("http://host:port/" or "https://host/"), keeping
    // its key. False with `error` set for another scheme, no host, a query or no selected entry.
    bool OverrideServer(std::string_view url, std::string* error = nullptr);
    // Forgets the cached selection.
    void Initialize() { currentSettingList.reset(); }

    void Serialize(Engine::Archive& ar) override;

private:
    bool isConnectServer = true;
    NetworkType networkType = NetworkType::VM;
    std::vector<NetworkTypeSettings> settingList;
    float timeoutSeconds = 10;
    int retryCount = 2;
    std::optional<size_t> currentSettingList;
};

}  // namespace Zelk::Network
