/*
 * Asks the consent SDK for tracking permission and passes the answer on to waiting callbacks.
 * Instance makes the persistent object; Initialize either completes at once or queues the
 * callback, and OnTrackingAnswered empties that queue.
 */
#include "game/monetization/ATTManager.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Resources.h"
#include "sdk/consent/TrackingConsent.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ATTManager)

namespace {
// A function-local static is built on first use, so it doesn't depend on initialization order
// between source files.
Engine::Ref<ATTManager>& Registered() {
    static Engine::Ref<ATTManager> instance;
    return instance;
}
}  // namespace

ATTManager* ATTManager::Instance() {
    if (ATTManager* existing = Registered().get()) return existing;
    auto* original = Engine::Resources::Load<Engine::GameObject>("ATTManager");
    if (!original) {
        Engine::Log::Error("ATTManager: the resource template 'ATTManager' is missing");
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(original);
    if (!copy) return nullptr;
    copy->setName("ATTManager");
    Engine::DontDestroyOnLoad(copy);
    ATTManager* manager = copy->GetComponent<ATTManager>();
    if (!manager) {
        Engine::Log::Error("ATTManager: the template 'ATTManager' has no Plume.ATTManager component");
        return nullptr;
    }
    Registered() = Engine::Ref<ATTManager>(manager);
    return manager;
}

void ATTManager::Initialize(std::function<void()> onCompleted) {
    if (!Sdk::Consent::RequiresPrompt()) {
        Engine::Trace::Emit("consent", {{"status", "notRequired"}});
        if (onCompleted) onCompleted();
        return;
    }
    // Queued before the request, because the answer may arrive inside RequestTracking.
    onIOSCompleted.push_back(std::move(onCompleted));
    // The request may outlive this object, so the callback holds a Ref and checks it, not a bare
    // this.
    Engine::Ref<ATTManager> self(this);
    Sdk::Consent::RequestTracking([self](Sdk::Consent::TrackingStatus status) {
        Engine::Trace::Emit("consent", {{"status", Sdk::Consent::ToString(status)}});
        if (ATTManager* manager = self.get()) manager->OnTrackingAnswered();
    });
}

void ATTManager::OnTrackingAnswered() {
    // Taken out first: each completion runs once, even if it asks for consent again.
    auto completions = std::move(onIOSCompleted);
    onIOSCompleted.clear();
    for (auto& done : completions)
        if (done) done();
}

void ATTManager::OnDestroy() {
    // Another instance being destroyed must not clear the registered one.
    if (Registered().get() == this) Registered().reset();
}

}  // namespace Plume
