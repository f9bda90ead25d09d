#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/rx/IDisposable.h"

namespace Plume {

// The game's entry point: before the first scene loads, it asks for the start-up object list and,
// when it arrives, makes a persistent copy of each template in it.
class RuntimeInitializer {
public:
    static const std::string Asset_Path;

    static void InitializeBeforeSceneLoad();
    static void CreateInstance(const std::vector<Engine::Ref<Engine::GameObject>>& list);

private:
    static inline std::shared_ptr<Engine::Rx::IDisposable> disposable;
};

}  // namespace Plume
