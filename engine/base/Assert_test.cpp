/*
 * Checks ENGINE_ASSERT in whichever form the build has, aborting or never evaluated.
 */
#include "engine/base/Assert.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

#if defined(ENGINE_ASSERTS) && ENGINE_ASSERTS
TEST(AssertDeathTest, ABrokenInvariantAbortsNamingItsCondition) {
    int layer = 40;
    // The statement runs in a child process, so its abort does not end the test run.
    EXPECT_DEATH(ENGINE_ASSERT(layer < 32 && "layers are 0 to 31"), "assertion failed: .*layers are 0 to 31");
    ENGINE_ASSERT(layer == 40 && "a kept invariant costs nothing else");
}
#else
TEST(AssertTest, CompiledOutTheConditionIsNeverEvaluated) {
    int evaluated = 0;
    // The increment would reveal any evaluation.
    ENGINE_ASSERT((++evaluated, false) && "never checked");
    EXPECT_EQ(evaluated, 0);
}
#endif

}  // namespace
}  // namespace Engine
