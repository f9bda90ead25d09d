#pragma once
#include <cstdint>
#include <string>

#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"

namespace Zelk::Network {

// The session state the encoder and decoder read: the shared key in force, the session id sent as
// "sid" (empty: no session) and the server time of the latest success. Subscribers hear of every
// Initialize and Update (not of the state at subscription). Main thread only.
class NetworkActivity {
public:
    // No session, time stamp 0; no notification.
    explicit NetworkActivity(std::string sharedKey);

    const std::string& SharedKey() const { return sharedKey; }
    const std::string& SessionId() const { return sessionId; }
    int64_t TimeStamp() const { return timeStamp; }

    // Back to `sharedKey` without a session (time stamp 0), then notifies.
    void Initialize(std::string sharedKey);
    // Time stamp always; key and session only when non-empty; then notifies.
    void Update(const std::string& sharedKey, const std::string& sessionId, int64_t timeStamp);

    // The pointer stays valid while this activity lives.
    Engine::Rx::Observable<NetworkActivity*> AsObservable() const { return subject.AsObservable(); }

private:
    std::string sharedKey;
    std::string sessionId;
    int64_t timeStamp = 0;
    Engine::Rx::Subject<NetworkActivity*> subject;
};

}  // namespace Zelk::Network
