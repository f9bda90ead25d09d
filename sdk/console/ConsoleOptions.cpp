/*
 * Keeps one ordered, process-wide list of option sources and flattens it into rows on request. The
 * list shares ownership, so a container stays alive until it is removed.
 */
#include "sdk/console/ConsoleOptions.h"

#include <algorithm>

namespace Sdk::Console {

namespace {
std::vector<std::shared_ptr<IOptionsContainer>>& Registry() {
    static std::vector<std::shared_ptr<IOptionsContainer>> list;
    return list;
}
}  // namespace

void AddOptionContainer(std::shared_ptr<IOptionsContainer> container) {
    // Keeping null out lets AllOptions call every entry unchecked.
    if (!container) return;
    auto& list = Registry();
    // Compares pointers, not rows: two containers with equal options are both listed.
    if (std::find(list.begin(), list.end(), container) == list.end()) list.push_back(std::move(container));
}

void RemoveOptionContainer(const std::shared_ptr<IOptionsContainer>& container) {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), container), list.end());
}

const std::vector<std::shared_ptr<IOptionsContainer>>& OptionContainers() {
    return Registry();
}

std::vector<Option> AllOptions() {
    std::vector<Option> out;
    for (const auto& c : Registry()) {
        // Options must not add or remove containers, as that would invalidate the loop over the
        // live list.
        auto rows = c->Options();
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

// The result points into `options`, so that vector must outlive it. The first match wins.
const Option* FindOption(const std::vector<Option>& options, const std::string& name) {
    for (const auto& o : options)
        if (o.name == name) return &o;
    return nullptr;
}

}  // namespace Sdk::Console
