/*
 * Names the three pulse lengths, whose values index the pulse tables and so must stay in the
 * tables' order.
 */
#pragma once

namespace Plume {

enum class VibrationType { Short = 0, Middle = 1, Long = 2 };

}  // namespace Plume
