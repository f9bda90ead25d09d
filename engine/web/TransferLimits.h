#pragma once
#include <cstdint>

namespace Engine::Web {

// The limits every download of outside bytes is held to (bundle files, manifests, pictures), shared
// by the engine's transfers, the bundle cache and the library's manifest readers. Main thread: set
// them before the transfers they should govern start.
struct TransferLimits {
    // The overall deadline of a transfer whose size is known: BaseSeconds plus the size at
    // MinBytesPerSecond (a 50 MB bundle: 30 s + 50 min). Counted in the frame loop's unscaled time.
    static inline float BaseSeconds = 30;
    static inline double MinBytesPerSecond = 16 * 1024;
    // The overall deadline of a transfer whose size is not known (a manifest, a picture).
    static inline float UnknownSizeSeconds = 300;
    // The largest bundle file accepted: a larger size in a manifest is refused, and a download of
    // unknown size stops here.
    static inline int64_t MaxBundleBytes = int64_t(1) << 30;

    // The deadline for `expectedBytes` (negative: not known), in seconds.
    static float DeadlineFor(int64_t expectedBytes) {
        if (expectedBytes < 0) return UnknownSizeSeconds;
        if (!(MinBytesPerSecond > 0)) return BaseSeconds;
        return static_cast<float>(BaseSeconds + static_cast<double>(expectedBytes) / MinBytesPerSecond);
    }
};

}  // namespace Engine::Web
