#pragma once
#include "engine/core/Component.h"
#include "examples/mvp/CounterModel.h"
#include "examples/mvp/CounterView.h"

namespace Examples {

// The presenter: owns the model and ties it to the view, both ways, with subscriptions that end
// with this component. User actions change the model; every change of the model is shown (and
// written to standard output as "count N", so a script can follow it).
class CounterPresenter : public Engine::Behaviour {
    ENGINE_TYPE(CounterPresenter, Engine::Behaviour, "Examples.CounterPresenter")

public:
    Engine::Ref<CounterView> view;

    const CounterModel& Model() const { return model; }

    void Start() override;
    void Serialize(Engine::Archive& ar) override;

private:
    CounterModel model;
};

}  // namespace Examples
