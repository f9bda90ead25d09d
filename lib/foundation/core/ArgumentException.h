#pragma once
#include <stdexcept>
#include <string>

namespace Zelk {

// A caller's bad argument: thrown by the argument checks of helpers and combinators, which name
// the parameter.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), param(std::move(paramName)) {}
    const std::string& ParamName() const { return param; }

private:
    std::string param;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')", paramName) {}
};

}  // namespace Zelk
