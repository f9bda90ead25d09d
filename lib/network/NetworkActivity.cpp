/*
 * Holds the session state and announces its changes; both setters finish their assignments before
 * OnNext, so a subscriber reading through the pointer sees the complete new state.
 */
#include "lib/network/NetworkActivity.h"

namespace Zelk::Network {

NetworkActivity::NetworkActivity(std::string key) : sharedKey(std::move(key)) {}

void NetworkActivity::Initialize(std::string key) {
    sessionId.clear();
    timeStamp = 0;
    sharedKey = std::move(key);
    subject.OnNext(this);
}

void NetworkActivity::Update(const std::string& key, const std::string& session, int64_t stamp) {
    timeStamp = stamp;
    if (!key.empty()) sharedKey = key;
    if (!session.empty()) sessionId = session;
    subject.OnNext(this);
}

}  // namespace Zelk::Network
