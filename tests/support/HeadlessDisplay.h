#pragma once
// A headless display of the screen's current size (Engine::Screen), as a --screenshot run opens,
// for tests that look at pixels. Header only: the users link the engine's drawing already.
#include <gtest/gtest.h>

#include "engine/gfx/Display.h"
#include "engine/platform/Screen.h"

namespace Engine::Testing {

inline ::testing::AssertionResult OpenScreenDisplay(Gfx::Display& display) {
    Gfx::DisplaySettings ds;
    ds.headless = true;
    ds.renderWidth = Screen::width();
    ds.renderHeight = Screen::height();
    if (display.Open(ds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << display.Error();
}

}  // namespace Engine::Testing
