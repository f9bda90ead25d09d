#include "lib/foundation/config/PerformanceChecker.h"

// g++ 12 reports a false "maybe uninitialized" inside <regex> under the sanitizer build; the
// instantiations land at the end of this file, so the whole file is covered. clang has no such
// warning and rejects the unknown name under -Werror.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <charconv>
#include <regex>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/SystemInfo.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Zelk {

Spec PerformanceChecker::GetSpec() {
    BasicConfig* config = BasicConfig::Instance();
    if (!config) return Spec::Low;
    return CheckGpu(Engine::SystemInfo::graphicsDeviceName(), config->AndroidGpuList());
}

Spec PerformanceChecker::CheckGpu(std::string_view deviceName, const std::vector<GpuData>& gpuList) {
    if (!BasicConfig::Instance()) return Spec::Low;
    const std::string name(deviceName);
    Spec result = Spec::Low;
    for (const GpuData& entry : gpuList) {
        bool matches = false;
        try {
            matches = std::regex_search(name, std::regex("^" + entry.gpuName));
        } catch (const std::regex_error& e) {
            // The tables are authored by hand: one bad row must not take the others down.
            Engine::Log::Errorf("PerformanceChecker: gpuName '{}' is not a valid pattern: {}", entry.gpuName,
                                e.what());
            continue;
        }
        if (!matches) continue;
        const size_t begin = name.find_first_of("0123456789");
        if (begin == std::string::npos) return Spec::Low;
        size_t end = name.find_first_not_of("0123456789", begin);
        if (end == std::string::npos) end = name.size();
        int32_t model = 0;
        auto [ptr, ec] = std::from_chars(name.data() + begin, name.data() + end, model);
        if (ec != std::errc() || ptr != name.data() + end) return Spec::Low;
        if (entry.modelNumber <= model && entry.spec > result) result = entry.spec;
    }
    return result;
}

}  // namespace Zelk
