#pragma once
#include <string>

#include "lib/foundation/save/JsonSaveData.h"

namespace Zelk::Network {

// The identity a device keeps between launches, an encrypted save record:
// {"uuid": device identifier, "userId": account id, "password": account password}.
class NetworkSaveData : public JsonSaveData<NetworkSaveData> {
public:
    static constexpr const char* TypeFullName = "Zelk.Network.NetworkSaveData";

    const std::string& UUID() const { return uuid; }
    void SetUUID(std::string value) { uuid = std::move(value); }
    const std::string& UserId() const { return userId; }
    void SetUserId(std::string value) { userId = std::move(value); }
    const std::string& Password() const { return password; }
    void SetPassword(std::string value) { password = std::move(value); }
    // The device holds an account: both UserId and Password are set.
    bool IsEntry() const { return !userId.empty() && !password.empty(); }

    // A new random identifier from the secure random source: 36 characters, lowercase hex in
    // groups of 8-4-4-4-12, version 4.
    static std::string NewUUID();

    void Serialize(Engine::Archive& ar);

private:
    std::string uuid;
    std::string userId;
    std::string password;
};

}  // namespace Zelk::Network
