#include "lib/assetbundle/AssetBundleException.h"

namespace Zelk::AssetBundle {

const char* ToString(ErrorType type) {
    switch (type) {
        case ErrorType::None:
            return "None";
        case ErrorType::NotFound:
            return "NotFound";
        case ErrorType::Null:
            return "Null";
        case ErrorType::Timeout:
            return "Timeout";
        case ErrorType::NotConnected:
            return "NotConnected";
    }
    return "Unknown";
}

}  // namespace Zelk::AssetBundle
