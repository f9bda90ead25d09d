#pragma once
#include "lib/foundation/core/ArgumentException.h"

namespace Zelk::AssetBundle {

using Zelk::ArgumentException;
using Zelk::ArgumentNullException;

}  // namespace Zelk::AssetBundle
