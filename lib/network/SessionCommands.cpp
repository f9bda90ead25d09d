/*
 * Fills the session commands' data blocks from the saved data and maps their fields to JSON keys.
 */
#include "lib/network/SessionCommands.h"

#include "lib/network/NetworkManager.h"

namespace Zelk::Network {

DeviceApiData::DeviceApiData() : uuid(NetworkManager::SaveData().UUID()) {}

void DeviceApiData::Serialize(Engine::Archive& ar) {
    ApiBase::Serialize(ar);
    ar.Field("uuid", uuid);
}

void GateOpenData::Serialize(Engine::Archive& ar) {
    ResponseDataBase::Serialize(ar);
    ar.Field("ep_api", ep_api);
    ar.Field("ep_res", ep_res);
    ar.Field("ep_webview", ep_webview);
    ar.Field("res_ver", res_ver);
    ar.Field("manifest_ver", manifest_ver);
}

void LoginUserData::SetRequired() {
    // Read here rather than at construction, so this must run before Serialize for the current
    // saved account to be sent.
    uid = NetworkManager::SaveData().UserId();
    pwd = NetworkManager::SaveData().Password();
}

void LoginUserData::Serialize(Engine::Archive& ar) {
    ar.Field("uid", uid);
    ar.Field("pwd", pwd);
}

}  // namespace Zelk::Network
