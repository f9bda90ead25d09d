#pragma once
#include <string>

#include "engine/core/Component.h"

namespace Plume {

// The build label of debug builds ("Ver.1.2.0(#57)"); removed in other builds.
class BuildVersionText : public Engine::Behaviour {
    ENGINE_TYPE(BuildVersionText, Engine::Behaviour, "Plume.BuildVersionText")

public:
    static std::string VersionString(const std::string& bundleVersion, const std::string& buildNumber);
    void Start() override;
};

}  // namespace Plume
