#pragma once
#include <vector>

namespace Plume::Tools {

// Spearman's rank correlation of two equally long series (ties take their mean rank). 0 when
// fewer than two values or when either series is constant.
double Spearman(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace Plume::Tools
