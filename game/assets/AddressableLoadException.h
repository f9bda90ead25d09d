#pragma once
#include <stdexcept>
#include <string>

namespace Plume {

// A failed load by address: a missing address, an asset of another type, or a template without the
// wanted component. what() is the addressable system's message.
class AddressableLoadException : public std::runtime_error {
public:
    AddressableLoadException(std::string address, const std::string& message)
        : std::runtime_error(message), address(std::move(address)) {}

    const std::string& Address() const { return address; }

private:
    std::string address;
};

}  // namespace Plume
