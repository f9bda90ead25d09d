#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace Zelk::AssetBundle {

// What went wrong with a bundle, a manifest or an asset.
enum class ErrorType : int32_t {
    None = 0,          // never raised
    NotFound = 1,      // a network error while the internet is reachable; a failed manifest request
    Null = 2,          // finished, but nothing usable: no or unreadable manifest, no bundle, no asset
    Timeout = 3,       // a download made no progress for TimeOutSeconds
    NotConnected = 4,  // a network error while the internet is not reachable
};
const char* ToString(ErrorType type);

// The one failure value of the asset-bundle library. Its Message is always empty (so log lines that
// print it begin with ": "); what() names the kind, for debuggers and crash reports.
class AssetBundleException : public std::exception {
public:
    explicit AssetBundleException(ErrorType type)
        : errorType(type), what_(std::string("AssetBundleException: ") + ToString(type)) {}
    const std::string& Message() const { return message; }
    ErrorType GetErrorType() const { return errorType; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string message;
    ErrorType errorType;
    std::string what_;
};

// The application's decision on a failed bundle download: it calls exactly one of the three, at
// once or later: retry the download, give up everything, or skip the bundle.
using RetryHandlingDelegate =
    std::function<void(const AssetBundleException& exception, std::function<void()> retryEvent,
                       std::function<void()> criticalErrorEvent, std::function<void()> ignoreEvent)>;

}  // namespace Zelk::AssetBundle
