#pragma once
#include "lib/foundation/core/SingletonClass.h"

namespace Plume {

// Sends the player to the game's store page. Main thread only.
class ReviewManager : public SingletonClass<ReviewManager> {
public:
    // Opens the Android store address of the game's definitions through the system's URL opener.
    void ShowRequestReview();
};

}  // namespace Plume
