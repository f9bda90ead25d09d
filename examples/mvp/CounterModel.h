#pragma once
#include "engine/rx/ReactiveProperty.h"

namespace Examples {

// The model: a count between Min and Max, as a reactive property. It knows nothing of screens;
// whoever wants to show it subscribes to Count (the current value at once, then every change).
// Main thread only.
class CounterModel {
public:
    static constexpr int Min = 0;
    static constexpr int Max = 20;

    Engine::Rx::ReactiveProperty<int> Count{Min};

    // Clamped to Min..Max; an unchanged count tells nobody.
    void Set(int value);
    void Add(int delta) { Set(Count.Value() + delta); }
    void Reset() { Set(Min); }
};

}  // namespace Examples
