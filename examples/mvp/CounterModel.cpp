#include "examples/mvp/CounterModel.h"

#include <algorithm>

namespace Examples {

void CounterModel::Set(int value) {
    Count.SetValue(std::clamp(value, Min, Max));
}

}  // namespace Examples
