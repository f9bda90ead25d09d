#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sdk::Console {

// One row of the console's options page.
struct Option {
    enum class Kind { Action, Int, Float, Bool };
    std::string name;         // property name (for code and tests)
    std::string category;     // rows are grouped under their category, in first-seen order
    std::string displayName;  // shown text
    Kind kind = Kind::Action;
    double min = 0, max = 0, step = 1;  // Int and Float
    std::function<double()> get;        // Int, Float, Bool (0 / 1)
    std::function<void(double)> set;
    std::function<void()> invoke;  // Action
};

// A source of options; the console asks it again every time it draws the page.
class IOptionsContainer {
public:
    virtual ~IOptionsContainer() = default;
    virtual std::vector<Option> Options() = 0;
};

// The console's options registry: exists in every build, whether or not the console does.
// A container registered twice is listed once. Main thread only.
void AddOptionContainer(std::shared_ptr<IOptionsContainer> container);
void RemoveOptionContainer(const std::shared_ptr<IOptionsContainer>& container);
const std::vector<std::shared_ptr<IOptionsContainer>>& OptionContainers();

// Every registered row, in registration and declaration order.
std::vector<Option> AllOptions();
// Tests and tools: the row of that property name, or null.
const Option* FindOption(const std::vector<Option>& options, const std::string& name);

}  // namespace Sdk::Console
