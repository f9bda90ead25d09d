// The counter screen: the presenter ties the model and the view both ways (in-process, stepped at
// a fixed delta), and the program as a user runs it (touches replayed, a screenshot taken).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/SceneManager.h"
#include "examples/ExampleProcess.h"
#include "examples/mvp/CounterPresenter.h"
#include "tests/support/EngineHarness.h"

namespace fs = std::filesystem;
using Examples::CounterModel;
using Examples::CounterPresenter;
using Examples::CounterView;

namespace {

std::string ExampleAssets() {
    const char* source = std::getenv("PLUME_SOURCE_DIR");
    return std::string(source ? source : ".") + "/examples/mvp/assets";
}

TEST(CounterScreen, ClicksChangeTheModelAndTheModelDrivesTheView) {
    Engine::Testing::EngineHarness harness(ExampleAssets());
    ASSERT_TRUE(harness.Boot("Counter"));
    harness.Step(2);
    auto* presenter = Engine::SceneManager::FindObjectOfType<CounterPresenter>();
    auto* view = Engine::SceneManager::FindObjectOfType<CounterView>();
    ASSERT_TRUE(presenter && view && view->countText && view->slider && view->plusButton);
    const CounterModel& model = presenter->Model();

    EXPECT_EQ(view->countText->text, "0");
    EXPECT_FALSE(view->minusButton->interactable);  // nothing below the minimum
    EXPECT_FALSE(view->resetButton->interactable);
    for (int i = 0; i < 3; ++i) view->plusButton->Click();
    EXPECT_EQ(model.Count.Value(), 3);
    EXPECT_EQ(view->countText->text, "3");
    EXPECT_EQ(view->statusText->text, "3 of 20");
    EXPECT_FLOAT_EQ(view->slider->value(), 3);
    EXPECT_TRUE(view->minusButton->interactable);

    // The slider is a second way in; the model clamps and the view follows.
    view->slider->SetValue(20);
    EXPECT_EQ(model.Count.Value(), 20);
    EXPECT_EQ(view->statusText->text, "20 of 20: the most there is");
    EXPECT_FALSE(view->plusButton->interactable);
    view->minusButton->Click();
    EXPECT_EQ(view->countText->text, "19");
    view->resetButton->Click();
    EXPECT_EQ(model.Count.Value(), 0);
    EXPECT_FLOAT_EQ(view->slider->value(), 0);
}

// The plus button's centre on the desktop screen (1334x750, origin bottom-left): the card is
// centred, the button 196 right of it and 88 below.
constexpr int PlusX = 667 + 196, PlusY = 375 - 88;

std::string Taps(int count, int x, int y) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        const int frame = 10 + i * 40;  // past the click throttle of nothing: plain buttons
        lines += "{\"frame\":" + std::to_string(frame) +
                 ",\"id\":0,\"phase\":\"began\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                 "}\n";
        lines += "{\"frame\":" + std::to_string(frame + 3) +
                 ",\"id\":0,\"phase\":\"ended\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                 "}\n";
    }
    return lines;
}

TEST(CounterScreen, TheProgramCountsTappedClicksAndTakesAScreenshot) {
    const fs::path dir = fs::temp_directory_path() / ("zelk-mvp-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "taps.jsonl") << Taps(3, PlusX, PlusY);
    auto r = Examples::RunProcess(EXAMPLE_BINARY,
                                  {"--headless", "--frames", "150", "--input", (dir / "taps.jsonl").string(),
                                   "--screenshot", (dir / "counter.png").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "count 0\ncount 1\ncount 2\ncount 3\n");
    EXPECT_GT(fs::file_size(dir / "counter.png"), 1000u);

    auto bad = Examples::RunProcess(EXAMPLE_BINARY, {"--headless", "--frames", "many"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--frames"), std::string::npos) << bad.err;
    fs::remove_all(dir);
}

}  // namespace
