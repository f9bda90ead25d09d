/*
 * Runs callbacks through the guard and collects the error lines it logs through a listener.
 */
#include "engine/base/CallbackGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/base/Log.h"

namespace Engine {
namespace {

TEST(CallbackGuardTest, WhateverTheCallbackThrowsIsLoggedAndStopsThere) {
    std::vector<std::string> lines;
    // The lambda captures locals by reference, so the listener has to be removed before they go
    // out of scope.
    const int listener = Log::AddListener([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) lines.emplace_back(line);
    });
    int named = 0;
    auto who = [&] {
        ++named;
        return std::string("Update of Test.Probe on 'a'");
    };
    EXPECT_TRUE(RunGuarded([] {}, who));
    EXPECT_EQ(named, 0);  // no name is made on the way through
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("boom"); }, who));
    // An int and a string literal are not std::exception objects, so their lines end at "threw"
    // with no reason after it.
    EXPECT_FALSE(RunGuarded([] { throw 42; }, who));
    EXPECT_FALSE(RunGuarded([] { throw "text"; }, who));
    Log::RemoveListener(listener);
    EXPECT_EQ(lines, (std::vector<std::string>{"Update of Test.Probe on 'a' threw: boom",
                                               "Update of Test.Probe on 'a' threw",
                                               "Update of Test.Probe on 'a' threw"}));
}

}  // namespace
}  // namespace Engine
