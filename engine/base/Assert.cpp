#include "engine/base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace Engine {

void AssertFailed(const char* condition, const char* file, int line) {
    // Straight to stderr: the log may be what is broken.
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Engine
