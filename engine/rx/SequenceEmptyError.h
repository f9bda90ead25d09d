#pragma once
#include <stdexcept>

namespace Engine::Rx {

// The error of First() on a stream that completed without a (matching) value.
class SequenceEmptyError : public std::runtime_error {
public:
    SequenceEmptyError() : std::runtime_error("the stream completed without a value") {}
};

}  // namespace Engine::Rx
