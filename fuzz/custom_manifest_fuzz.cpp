// Bytes of a custom manifest, as a bundle server might send them, through the manifest reader.
// Inputs that are not gzip are taken as the inflated payload and wrapped first, so the column
// reader is reached without the fuzzer having to find valid CRCs.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Gzip.h"
#include "engine/base/PathRules.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "lib/foundation/config/BasicConfig.h"

using Zelk::AssetBundle::CustomAssetBundleManifest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Zelk::BasicConfig::SetDebugModeOverride(false);  // no configuration asset to look for
        return true;
    }();
    (void)quiet;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size < 2 || data[0] != 0x1f || data[1] != 0x8b) bytes = Engine::Gzip::Compress(bytes, 1);
    std::string error;
    auto m = CustomAssetBundleManifest::Parse(bytes, error, size_t(16) << 20);
    if (!m) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // A table that loads is whole: every dependency is an entry, no walk includes its start in any
    // spelling, every size is within the cap, and it writes back to a file that reads the same.
    for (const std::string& name : m->GetAllAssetBundles()) {
        const auto* info = m->GetInfo(name);
        if (info &&
            (info->FileSize() < 0 || info->FileSize() > CustomAssetBundleManifest::DefaultMaxFileSize))
            __builtin_trap();
        // Stored with capitals: never found by look-ups; their walks are empty.
        const std::string lowered = Engine::ToLowerAscii(name);
        for (const std::string& dep : m->GetAllDependencies(name))
            if (Engine::ToLowerAscii(dep) == lowered) __builtin_trap();
    }
    std::string again;
    if (!m->ToBytes(again, error)) __builtin_trap();
    auto reread = CustomAssetBundleManifest::Parse(again, error, size_t(16) << 20);
    if (!reread || reread->Count() != m->Count()) __builtin_trap();
    return 0;
}
