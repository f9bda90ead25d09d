/*
 * Drives ImGuiHost frame by frame on a headless display: made-up pointer, text and key states go
 * in, and button results, pixels, ImGui state and log messages are checked. The fixture starts a
 * host on the display's renderer and stops it before the display closes. Input is spread over
 * several frames because ImGui acts on changes between frames, so a click needs a hover, a press
 * and a release. Other tests restart the host with unusable fonts, leave frames unrendered, close
 * the display under it or run a second host beside it.
 */
#include "engine/gfx/ImGuiHost.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GfxTestFixture.h"

namespace Engine::Gfx {
namespace {

class ImGuiHostTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_TRUE(gui.Init(R()));
    }
    void TearDown() override {
        // Does nothing when a test has already closed the display, since the host then has no
        // context left.
        gui.Shutdown();
        GfxTest::TearDown();
    }
    // One frame with "Reset" and "Close" buttons in the bottom-right corner of a full-screen window,
    // placed as the log viewer places them. Returns which were pressed.
    std::pair<bool, bool> Frame(PointerState pointer) {
        gui.NewFrame(width, height, 1.0f / 60, pointer);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
        ImGui::Begin("overlay", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        // On the 320x200 display "Reset" covers x 240 to 318 and y 120 to 158; "Close" has the
        // same columns and y 160 to 198.
        ImGui::SetCursorScreenPos(ImVec2(width - 80.0f, height - 80.0f));
        bool reset = ImGui::Button("Reset", ImVec2(78, 38));
        ImGui::SetCursorScreenPos(ImVec2(width - 80.0f, height - 40.0f));
        // Button returns true only in the frame where the click completes, so the result belongs
        // to this very frame.
        bool close = ImGui::Button("Close", ImVec2(78, 38));
        ImGui::End();
        gui.Render();
        return {reset, close};
    }

    ImGuiHost gui;
};

TEST_F(ImGuiHostTest, InjectedPressAndReleaseClickTheButtonUnderThePointer) {
    const float x = width - 40.0f, y = height - 20.0f;  // inside "Close"
    // ImGui finds the hovered window among those of the frame before, so this first frame must
    // create the window before a press can land on it.
    EXPECT_EQ(Frame({x, y, false}), std::make_pair(false, false));
    EXPECT_EQ(Frame({x, y, true}), std::make_pair(false, false));
    // A button fires on release, not on the press in the frame before.
    EXPECT_EQ(Frame({x, y, false}), std::make_pair(false, true));
    EXPECT_TRUE(gui.WantsPointer());
    // Pressed on one button and released on the other: neither.
    Frame({x, height - 60.0f, false});
    // The press makes "Reset" the active item, so a release over "Close" completes a click on
    // neither.
    Frame({x, height - 60.0f, true});
    EXPECT_EQ(Frame({x, y, false}), std::make_pair(false, false));
    // A lifted touch hovers nothing.
    Frame({0, 0, false, 0, false});
    // A second frame is needed because IsAnyItemHovered still reports an item hovered in the
    // previous frame.
    Frame({0, 0, false, 0, false});
    EXPECT_FALSE(ImGui::IsAnyItemHovered());
    EXPECT_FALSE(gui.WantsPointer());
}

TEST_F(ImGuiHostTest, DrawsIntoTheRenderTarget) {
    // With no pointer present the buttons keep their idle colour instead of the hovered one.
    Frame({0, 0, false, 0, false});
    // Buttons get ImGui's button colour, distinct from the black clear colour and the window.
    Color32 button = Pixel(width - 40, height - 60);
    Color32 window = Pixel(10, 10);
    EXPECT_FALSE(Near(button, Color32{0, 0, 0, 255})) << Describe(button);
    EXPECT_FALSE(Near(button, window)) << Describe(button) << " vs " << Describe(window);
}

TEST_F(ImGuiHostTest, JapaneseFontUiScaleAndNoIniFile) {
    EXPECT_TRUE(gui.HasJapaneseFont());
    // Font and style are read inside an open frame, after NewFrame has made this host's context
    // current and chosen the font.
    gui.NewFrame(width, height, 1.0f / 60, {});
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    // The plain lookup would return the fallback glyph for a missing character and hide the gap;
    // this one returns null.
    EXPECT_NE(ImGui::GetFont()->FindGlyphNoFallback(0x65E5), nullptr);  // 日
    EXPECT_NE(ImGui::GetFont()->FindGlyphNoFallback(0x30AF), nullptr);  // ク
    float size = ImGui::GetFontSize();
    float padding = ImGui::GetStyle().FramePadding.x;
    gui.Render();
    gui.SetUiScale(2);
    // SetUiScale only stored the request; the size goes from 18 to 36 in this call.
    gui.NewFrame(width, height, 1.0f / 60, {});
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), size * 2);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, padding * 2);
    ImGui::Text("日本語");
    gui.Render();
    EXPECT_FLOAT_EQ(gui.UiScale(), 2);
}

TEST(ImGuiHostScale, SuggestedScaleFollowsTheShorterSide) {
    EXPECT_FLOAT_EQ(ImGuiHost::SuggestedScale(1334, 750), 1);
    EXPECT_FLOAT_EQ(ImGuiHost::SuggestedScale(2532, 1170), 1.5f);
    // 1536 / 750 is 2.048, and flooring to quarters gives 2.
    EXPECT_FLOAT_EQ(ImGuiHost::SuggestedScale(2048, 1536), 2);
    EXPECT_FLOAT_EQ(ImGuiHost::SuggestedScale(320, 200), 1);
    // The shorter side is raised to 1 before the division, and the tiny result is then clamped up
    // to 1.
    EXPECT_FLOAT_EQ(ImGuiHost::SuggestedScale(0, 0), 1);
}

TEST_F(ImGuiHostTest, TypedTextReachesAFocusedField) {
    // InputText edits this buffer in place, so the text carries over from frame to frame.
    static char buffer[64] = "";
    auto frame = [&](PointerState p, std::string_view text, const GuiKeys& keys = {}) {
        gui.NewFrame(width, height, 1.0f / 60, p, text, keys);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 100));
        ImGui::Begin("input");
        ImGui::InputText("##field", buffer, sizeof buffer);
        // The field's top-left corner is returned so that later frames can aim the pointer at it.
        ImVec2 at = ImGui::GetItemRectMin();
        ImGui::End();
        gui.Render();
        return at;
    };
    // This frame is run only to learn where the field lies.
    ImVec2 at = frame({}, {});
    PointerState on{at.x + 5, at.y + 5, true};
    frame(on, {});
    on.down = false;
    frame(on, {});
    // The field becomes active on the press, and ImGui publishes its wish for text at the
    // following NewFrame, which the release frame has run.
    EXPECT_TRUE(gui.WantsText());
    frame(on, "ab日");
    GuiKeys backspace;
    backspace.down[ImGuiKey_Backspace] = true;
    // Backspace removes a whole character, here the three bytes of 日, leaving "ab" for the "c" to
    // follow.
    frame(on, {}, backspace);
    frame(on, "c");
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(ImGuiHostTest, MissingFontFallsBackToTheBuiltInOne) {
    gui.Shutdown();
    // Only the difference counts, so errors logged earlier do not matter.
    int errors = Log::ErrorCount();
    ImGuiHostSettings s;
    s.fontPath = TempPath("nope.ttf");
    ASSERT_TRUE(gui.Init(R(), s));
    EXPECT_FALSE(gui.HasJapaneseFont());
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    Frame({});
}

// A damaged font file is an error naming it; the interface goes on with the built-in font.
TEST_F(ImGuiHostTest, DamagedFontFallsBackToTheBuiltInOne) {
    for (const auto& font : DamagedFonts()) {
        SCOPED_TRACE(font.name);
        gui.Shutdown();
        ImGuiHostSettings s;
        s.fontPath = TempPath(font.name + ".ttf");
        std::ofstream(s.fontPath, std::ios::binary) << font.bytes;
        std::vector<std::string> errors;
        const int id = Log::AddListener([&](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) errors.emplace_back(m);
        });
        ASSERT_TRUE(gui.Init(R(), s));
        Frame({});
        Log::RemoveListener(id);
        EXPECT_FALSE(gui.HasJapaneseFont());
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 matches only at the start, so this checks the prefix and leaves
        // the reason after it open.
        EXPECT_EQ(errors[0].rfind("ImGuiHost: cannot use font '" + s.fontPath + "': ", 0), 0u) << errors[0];
    }
}

TEST_F(ImGuiHostTest, UnrenderedFramesAndRendererLossAreSafe) {
    gui.NewFrame(width, height, 0, {});  // zero delta is tolerated
    ImGui::Text("dropped");
    gui.NewFrame(width, height, 1.0f / 60, {});  // previous frame never rendered
    gui.Render();
    gui.Render();  // nothing to render
    // The renderer going first shuts the host down with it.
    display.Close();
    // Closing the display reached the host through its shutdown listener; the two calls below then
    // return early for want of a context.
    EXPECT_FALSE(gui.IsInitialized());
    gui.NewFrame(width, height, 1.0f / 60, {});
    gui.Render();
}

TEST_F(ImGuiHostTest, TwoHostsKeepSeparateContexts) {
    ImGuiHost other;
    ASSERT_TRUE(other.Init(R()));
    EXPECT_NE(other.Context(), gui.Context());
    Frame({});
    other.NewFrame(100, 100, 1.0f / 60, {});
    // GetIO reads the current context, so 100 instead of 320 shows that NewFrame switched to the
    // other host.
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 100);
    other.Render();
    other.Shutdown();
    // Destroying the other context left none current, so the first host has to select its own
    // again.
    Frame({});
}

}  // namespace
}  // namespace Engine::Gfx
