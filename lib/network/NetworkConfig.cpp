/*
 * Loads the network configuration from JSON and answers questions about the server entry chosen by
 * networkType. The reads of server settings go through CurrentNetworkSettings, which searches
 * settingList once and remembers the index until Initialize forgets it. OverrideServer rewrites
 * that same entry in memory, so later reads see the new address. Platform and Device need no
 * configuration and ask the engine instead.
 */
#include "lib/network/NetworkConfig.h"

#include <cctype>

#include "engine/base/JsonParse.h"
#include "engine/core/AssetDatabase.h"
#include "engine/platform/Application.h"
#include "engine/platform/SystemInfo.h"

namespace Zelk::Network {

ENGINE_REGISTER_TYPE(NetworkConfig)

void NetworkTypeSettings::Serialize(Engine::Archive& ar) {
    // These names are the keys in the JSON asset, so renaming one here means changing the asset
    // too.
    ar.Field("networkType", networkType);
    ar.Field("protocolType", protocolType);
    ar.Field("hostName", hostName);
    ar.Field("initialSharedKey", initialSharedKey);
}

void NetworkConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("isConnectServer", isConnectServer);
    ar.Field("networkType", networkType);
    ar.Field("settingList", settingList);
    ar.Field("timeoutSeconds", timeoutSeconds);
    ar.Field("retryCount", retryCount);
}

std::unique_ptr<NetworkConfig> NetworkConfig::FromJson(std::string_view text, std::string* error) {
    std::string why;
    Engine::Json doc = Engine::ParseJson<Engine::Json>(text, &why);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = doc.is_discarded() ? why : "not a JSON object";
        return nullptr;
    }
    // Without an object under "fields", the document itself is taken as the field list.
    Engine::Json fields = doc.contains("fields") && doc["fields"].is_object() ? doc["fields"] : doc;
    auto config = std::make_unique<NetworkConfig>();
    Engine::Archive ar(fields, true, nullptr, "network configuration");
    config->Serialize(ar);
    // Errors are counted over the whole pass, and a single one rejects the configuration, so no
    // half-read object reaches the caller.
    if (ar.ErrorCount() > 0) {
        if (error) *error = "fields of the wrong type";
        return nullptr;
    }
    return config;
}

// With networkType 1 and entries of types 0, 1, 1 the cached index is 1. A failed search caches
// nothing, so the next call searches and throws again.
const NetworkTypeSettings& NetworkConfig::CurrentNetworkSettings() {
    if (!currentSettingList) {
        for (size_t i = 0; i < settingList.size(); ++i) {
            if (settingList[i].networkType == networkType) {
                currentSettingList = i;
                break;
            }
        }
    }
    if (!currentSettingList) {
        throw NetworkConfigError(std::string(ConfigName) + " has no settings for network type " +
                                 ToString(networkType));
    }
    return settingList[*currentSettingList];
}

std::string NetworkConfig::InitialApiUrl() {
    const NetworkTypeSettings& s = CurrentNetworkSettings();
    return ToString(s.protocolType) + "://" + s.hostName + "/";
}

// Every check comes before the first assignment, so a false result leaves protocol and host as
// they were.
bool NetworkConfig::OverrideServer(std::string_view url, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    Network::ProtocolType protocol;
    // Only the URL's characters are lower-cased, so the prefix must be given in lower case.
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    if (startsWith("http://")) {
        protocol = Network::ProtocolType::Http;
        url.remove_prefix(7);
    } else if (startsWith("https://")) {
        protocol = Network::ProtocolType::Https;
        url.remove_prefix(8);
    } else {
        return fail("the URL must start with http:// or https://");
    }
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    if (url.empty() || url.front() == '/') return fail("the URL has no host");
    for (char c : url) {
        // The cast keeps bytes above 127 from turning negative where char is signed and counting
        // as blanks.
        if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= ' ')
            return fail("the URL holds a query, fragment or blank");
    }
    try {
        // Called for its side effect: on return currentSettingList holds the index used below.
        CurrentNetworkSettings();
    } catch (const NetworkConfigError&) {
        return fail("the configuration has no entry for its network type");
    }
    settingList[*currentSettingList].protocolType = protocol;
    settingList[*currentSettingList].hostName = std::string(url);
    return true;
}

int NetworkConfig::Platform() {
    switch (Engine::Application::platform()) {
        case Engine::RuntimePlatform::Android:
            return static_cast<int>(PlatformType::Android);
        case Engine::RuntimePlatform::IPhonePlayer:
            return static_cast<int>(PlatformType::IOS);
        default:
            return static_cast<int>(PlatformType::Others);
    }
}

std::string NetworkConfig::CutDeviceModel(std::string_view model) {
    // Without a dot, find gives npos and substr takes the whole model.
    const size_t dot = model.find('.');
    std::string out;
    for (char c : model.substr(0, dot)) {
        if (c != ' ') out += c;
    }
    return out;
}

std::string NetworkConfig::Device() {
    return CutDeviceModel(Engine::SystemInfo::deviceModel());
}

}  // namespace Zelk::Network
