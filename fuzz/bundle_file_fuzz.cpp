// Bytes of a bundle file, as a download or a disk might deliver them, through the bundle reader.
#include <cstdint>
#include <string>

#include "engine/bundle/BundleFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto file = Engine::BundleFile::Open(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!file) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // An open file's index is within its bytes; every asset either inflates to its stated size or
    // fails with a reason, and is found by its own path.
    for (size_t i = 0; i < file->Entries().size(); ++i) {
        const Engine::BundleEntry& e = file->Entries()[i];
        if (e.offset + e.storedSize > file->FileSize()) __builtin_trap();
        std::string out;
        if (file->Read(i, out, error)) {
            if (out.size() != e.rawSize) __builtin_trap();
        } else if (error.empty() || !out.empty()) {
            __builtin_trap();
        }
        if (!file->Find(e.path)) __builtin_trap();
    }
    return 0;
}
