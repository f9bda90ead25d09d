/*
 * Shows and hides the cover, runs its dots and holds touches back while it is active. There are
 * two ways to drive the dots: Update does it for the plain show, and an interval subscription does
 * it for the timed one. The timed flag decides which, so that the two do not both advance
 * pointCount.
 */
#include "game/ui/LoadingView.h"

#include <memory>

#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Input.h"
#include "engine/rx/AsyncSubject.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/SerialDisposable.h"

namespace Plume {

ENGINE_REGISTER_TYPE(LoadingView)

std::string LoadingView::GetPointCountToString(int count) {
    return count > 0 ? std::string(count, '.') : std::string();
}

void LoadingView::SetPointCount(int count) {
    pointCount = count;
    if (auto* t = loadingAnimationText.get()) t->text = GetPointCountToString(count);
}

void LoadingView::ShowLoading() {
    gameObject()->SetActive(true);
    Engine::Trace::Emit("loadingView", {{"phase", "shown"}});
}

void LoadingView::HideLoading() {
    gameObject()->SetActive(false);
    Engine::Trace::Emit("loadingView", {{"phase", "hidden"}});
}

void LoadingView::Awake() {
    Engine::Ref<LoadingView> self(this);
    // The capture outlives single shows: it is registered once and asks at each call whether the
    // view is active. OnDestroy removes it by its id.
    captureId = Engine::Input::AddCapture([self] {
        auto* view = self.get();
        return view && view->gameObject()->activeInHierarchy();
    });
}

void LoadingView::OnDestroy() {
    if (captureId) Engine::Input::RemoveCapture(captureId);
    captureId = 0;
}

void LoadingView::OnEnable() {
    dotTime = 0;
    if (!timed) SetPointCount(1);
}

void LoadingView::Update() {
    // The plain show only activates the view, so the dots advance here: 1, 2, 3, 1, ...
    if (timed || !(dotInterval > 0)) return;
    dotTime += Engine::Time::unscaledDeltaTime();
    // A loop, so a long frame catches up: 1.2 s at an interval of 0.5 takes two steps and carries
    // 0.2 over.
    while (dotTime >= dotInterval) {
        dotTime -= dotInterval;
        SetPointCount(pointCount % 3 + 1);
    }
}

Engine::Rx::Observable<Engine::Rx::Unit> LoadingView::ShowLoading(float loadingTime) {
    // Set before the view is activated, because OnEnable and Update both test it.
    timed = true;
    ShowLoading();
    SetPointCount(1);
    auto done = std::make_shared<Engine::Rx::AsyncSubject<Engine::Rx::Unit>>();
    auto timer = std::make_shared<Engine::Rx::SerialDisposable>();
    // Ticks at once and then every 0.5 s; tick n is taken while 2 x loadingTime > n.
    auto tick = std::make_shared<long long>(0);
    auto step = [this, loadingTime, done, timer, tick] {
        long long n = (*tick)++;
        // A loadingTime of 0.7 gives 1.4, so ticks 0 and 1 are taken and tick 2 ends the show at 1
        // s.
        if (2.0 * loadingTime > static_cast<double>(n)) {
            SetPointCount(pointCount % 3 + 1);
            return;
        }
        timer->Dispose();
        timed = false;
        done->OnNext(Engine::Rx::Unit{});
        done->OnCompleted();
        HideLoading();
    };
    // This first tick runs before any interval exists. With a loadingTime of 0 it disposes the
    // timer, and the check below then starts no interval.
    step();
    if (!timer->IsDisposed()) {
        timer->Set(Engine::Rx::Interval(0.5).Subscribe([step](int64_t) { step(); }));
        Engine::Rx::AddTo(timer, this);
    }
    // The stream keeps the subject: a show of no length has completed before anyone subscribes.
    return Engine::Rx::Observable<Engine::Rx::Unit>(
        [done](const Engine::Rx::ObserverPtr<Engine::Rx::Unit>& o) {
            return done->AsObservable().Subscribe(o);
        });
}

void LoadingView::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("loadingAnimationText", loadingAnimationText);
    ar.Field("dotInterval", dotInterval);
}

}  // namespace Plume
