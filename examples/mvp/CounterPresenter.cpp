#include "examples/mvp/CounterPresenter.h"

#include <cmath>
#include <cstdio>

#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"

namespace Examples {

ENGINE_REGISTER_TYPE(CounterPresenter)

void CounterPresenter::Start() {
    using Engine::Rx::AddTo;
    using Engine::Rx::Unit;
    CounterView* v = view.get();
    if (!v) return;
    // View -> model.
    AddTo(v->OnMinusAsObservable().Subscribe([this](Unit) { model.Add(-1); }), this);
    AddTo(v->OnPlusAsObservable().Subscribe([this](Unit) { model.Add(+1); }), this);
    AddTo(v->OnResetAsObservable().Subscribe([this](Unit) { model.Reset(); }), this);
    AddTo(v->OnSliderAsObservable().Subscribe(
              [this](float value) { model.Set(static_cast<int>(std::lround(value))); }),
          this);
    // Model -> view. The slider set here reports back an equal count, which the model drops.
    AddTo(model.Count.AsObservable().Subscribe([this](int count) {
        CounterView* shown = view.get();
        if (!shown) return;
        shown->ShowCount(count, CounterModel::Max);
        shown->SetCanDecrease(count > CounterModel::Min);
        shown->SetCanIncrease(count < CounterModel::Max);
        shown->SetCanReset(count != CounterModel::Min);
        std::printf("count %d\n", count);
        std::fflush(stdout);
    }),
          this);
}

void CounterPresenter::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("view", view);
}

}  // namespace Examples
