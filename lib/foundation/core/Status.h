#pragma once
#include <string>
#include <utility>

namespace Zelk {

// What a call across a boundary inside the library came to: ok, or a code and the context a person
// needs to act on it ("the save-data key is empty"). A value: cheap to return and to copy; an ok
// status holds no text. Public channels the library promises (callbacks, stream errors, the
// exceptions its classes name) stay as they are; this is how the pieces behind them talk.
class Status {
public:
    enum class Code {
        Ok,
        NotFound,         // nothing there (no entry, no file)
        Corruption,       // stored bytes that do not decode
        InvalidArgument,  // a value that cannot be used (a key of the wrong size)
        IOError,          // storage did not take or give the bytes
    };

    Status() = default;
    static Status Ok() { return {}; }
    static Status NotFound(std::string context) { return {Code::NotFound, std::move(context)}; }
    static Status Corruption(std::string context) { return {Code::Corruption, std::move(context)}; }
    static Status InvalidArgument(std::string context) { return {Code::InvalidArgument, std::move(context)}; }
    static Status IOError(std::string context) { return {Code::IOError, std::move(context)}; }

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    // What went wrong, in words; empty when ok.
    const std::string& context() const { return context_; }
    // "OK", or the code's name and the context: "Corruption: stored data is 3 bytes, ...".
    std::string ToString() const;

private:
    Status(Code code, std::string context) : code_(code), context_(std::move(context)) {}
    Code code_ = Code::Ok;
    std::string context_;
};

}  // namespace Zelk
