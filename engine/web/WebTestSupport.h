#pragma once
#include "engine/web/WebRequest.h"

namespace Engine::Web::Testing {

// Pumps until the request is done, waiting on the network between pumps (no fixed sleeps). Gives
// up after `limitSeconds` so that a broken test fails instead of hanging.
inline bool PumpUntilDone(const WebRequest& r, double limitSeconds = 10) {
    const double until = WebRequest::MonotonicSeconds() + limitSeconds;
    while (!r.IsDone() && WebRequest::MonotonicSeconds() < until) {
        WebRequest::WaitForActivity(20);
        WebRequest::PumpAll();
    }
    return r.IsDone();
}

}  // namespace Engine::Web::Testing
