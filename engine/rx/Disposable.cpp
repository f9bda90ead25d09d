#include "engine/rx/Disposable.h"

#include <utility>

namespace Engine::Rx {
namespace {

class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(std::function<void()> fn) : action(std::move(fn)) {}
    void Dispose() override {
        // Moved out first so that a re-entrant Dispose from inside the action is a no-op.
        auto fn = std::move(action);
        action = nullptr;
        if (fn) fn();
    }

private:
    std::function<void()> action;
};

class EmptyDisposable final : public IDisposable {
public:
    void Dispose() override {}
};

}  // namespace

DisposablePtr Disposable::Create(std::function<void()> onDispose) {
    return std::make_shared<ActionDisposable>(std::move(onDispose));
}

const DisposablePtr Disposable::Empty = std::make_shared<EmptyDisposable>();

}  // namespace Engine::Rx
