#pragma once

namespace Engine::Rx {

// The value of a stream whose events carry nothing (clicks, "done" signals).
struct Unit {
    constexpr bool operator==(const Unit&) const = default;
};

}  // namespace Engine::Rx
