/*
 * Opens a full-screen log overlay on a swipe from the left screen edge to the right one and draws
 * it with Dear ImGui. Update turns touch 0 into two flags, one for a started gesture and one for
 * the open overlay, and OnGUI draws only while the second is set. The logs come in through Add and
 * leave through Remove, which keep the list and the shown log in step, since both are plain
 * pointers read again on each drawn frame. Clicks are collected while drawing and acted on
 * afterwards.
 */
#include "lib/diagnostics/LogViewer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "lib/diagnostics/RichText.h"
#include "lib/diagnostics/ZelkDebug.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(LogViewer)

LogViewer::Layout LogViewer::ComputeLayout(float screenWidth, float screenHeight) {
    // Each button is 78 by 38 in a cell of 80 by 40, stacked in the bottom right corner. On a 1334
    // by 750 screen the text box is 1194 wide, Reset starts at (1254, 670) and Close at (1254,
    // 710).
    Layout l;
    l.logBoxWidth = screenWidth - 140;
    l.groupHeight = screenHeight;
    l.resetButton = {screenWidth - 80, screenHeight - 80, 78, 38};
    l.closeButton = {screenWidth - 80, screenHeight - 40, 78, 38};
    return l;
}

void LogViewer::Add(ZelkDebug* debug) {
    if (!debug) return;
    if (std::find(debugList.begin(), debugList.end(), debug) == debugList.end()) debugList.push_back(debug);
    // Runs even when the log was already listed, so adding the basic log again brings it back as
    // the shown one.
    if (debug->LogName() == ZelkDebug::BasicLogName) showLog = debug;
}

void LogViewer::Remove(ZelkDebug* debug) {
    std::erase(debugList, debug);
    // The pointer would dangle once the log is destroyed, and DrawLogBox dereferences it. Nothing
    // is shown until another log is selected or the basic one is added.
    if (showLog == debug) showLog = nullptr;
}

void LogViewer::Reset() {
    isLeftOver = false;
    isShowLog = false;
}

void LogViewer::Select(ZelkDebug* debug) {
    // Not checked against debugList; null leaves the text view empty.
    showLog = debug;
}

void LogViewer::ResetLogs() {
    for (ZelkDebug* debug : debugList) debug->Clear();
}

void LogViewer::Update() {
    // While the overlay is open touches are ignored here, so the release that ends the opening
    // swipe doesn't close it again.
    if (isShowLog) return;
    if (Engine::Input::touchCount() == 0) return;
    const Engine::Touch first = Engine::Input::GetTouch(0);
    // Lifting the finger before the right band is reached drops the started gesture, so two
    // separate touches can't open the overlay.
    if (first.phase == Engine::TouchPhase::Ended || first.phase == Engine::TouchPhase::Canceled) {
        Reset();
        return;
    }
    const float x = first.position.x;
    // Takes at least two frames, one in each band. Both limits are strict: on a 1334 wide screen x
    // must be below 100 first and above 1234 later.
    if (isLeftOver) {
        if (x > static_cast<float>(Engine::Screen::width()) - EdgeBand) isShowLog = true;
    } else if (x < EdgeBand) {
        isLeftOver = true;
    }
}

void LogViewer::OnGUI() {
    if (!isShowLog) return;
    // Only inside a frame the host opened; a run without a GUI just keeps the state.
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Dear ImGui asserts when a window is begun outside a frame, and that flag is only visible
    // through imgui_internal.h.
    if (!context || !context->WithinFrameScope) return;

    const float width = static_cast<float>(Engine::Screen::width());
    const float height = static_cast<float>(Engine::Screen::height());
    const Layout layout = ComputeLayout(width, height);
    const ImGuiStyle& style = ImGui::GetStyle();

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, layout.groupHeight));
    const ImGuiWindowFlags overlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##ZelkLogViewer", nullptr, overlay)) {
        // Leaves room for the scrollbar and the padding on both sides, so a long list doesn't cut
        // into the 150 wide buttons.
        const float listWidth = layout.logButtonSize.x + style.ScrollbarSize + style.WindowPadding.x * 2;
        ImGui::BeginChild("##logs", ImVec2(listWidth, 0), false);
        ZelkDebug* chosen = nullptr;
        for (size_t i = 0; i < debugList.size(); ++i) {
            // Buttons take their id from their label, so two logs of the same name would clash
            // without the index.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Button(debugList[i]->LogName().c_str(),
                              ImVec2(layout.logButtonSize.x, layout.logButtonSize.y)))
                chosen = debugList[i];
            ImGui::PopID();
        }
        scrollPosA = {ImGui::GetScrollX(), ImGui::GetScrollY()};
        ImGui::EndChild();
        // Applied before the text view is drawn, so a clicked log shows in the same frame.
        if (chosen) Select(chosen);

        ImGui::SameLine();
        ImGui::BeginChild("##text", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
        if (showLog) DrawLogBox(layout.logBoxWidth);
        scrollPosB = {ImGui::GetScrollX(), ImGui::GetScrollY()};
        ImGui::EndChild();
    }
    // End is due whatever Begin returned, unlike most other Begin and End pairs in Dear ImGui.
    ImGui::End();

    // A window of their own, made after the overlay and so above it (the overlay never comes to the
    // front), so the text view never covers them. Focusing it every frame would cancel clicks.
    ImGui::SetNextWindowPos(ImVec2(layout.resetButton.x, layout.resetButton.y));
    ImGui::SetNextWindowSize(ImVec2(80, 80));
    // The padding is read by Begin, so it is pushed before and popped only after End. At zero,
    // both button cells fit the 80 by 80 window exactly.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    bool reset = false, close = false;
    if (ImGui::Begin("##ZelkLogViewerButtons", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground)) {
        ImGui::SetCursorScreenPos(ImVec2(layout.resetButton.x, layout.resetButton.y));
        reset = ImGui::Button("Reset", ImVec2(layout.resetButton.width, layout.resetButton.height));
        ImGui::SetCursorScreenPos(ImVec2(layout.closeButton.x, layout.closeButton.y));
        close = ImGui::Button("Close", ImVec2(layout.closeButton.width, layout.closeButton.height));
    }
    ImGui::End();
    ImGui::PopStyleVar();
    // Acted on after the windows are closed: this frame still shows the old text, and the next one
    // the cleared logs or no overlay.
    if (reset) ResetLogs();
    if (close) Close();
}

void LogViewer::DrawLogBox(float width) {
    // Needs a shown log; OnGUI checks for that. The output is parsed anew on each frame, so new
    // entries appear without any notice to the viewer.
    const auto lines = RichText::ParseLines(showLog->Output());
    const ImGuiStyle& style = ImGui::GetStyle();
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float textHeight = lineHeight * static_cast<float>(lines.size());
    // The box fills the view or grows with the text. With 200 of text in a view of 700 it is 700
    // high and the text starts 250 down; with 1000 of text and a padding of 3 it is 1006 and the
    // text starts 3 down.
    const float boxHeight = std::max(ImGui::GetContentRegionAvail().y, textHeight + style.FramePadding.y * 2);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + boxHeight),
                        ImGui::GetColorU32(ImGuiCol_FrameBg), style.FrameRounding);
    draw->AddRect(origin, ImVec2(origin.x + width, origin.y + boxHeight), ImGui::GetColorU32(ImGuiCol_Border),
                  style.FrameRounding);

    // Left-aligned, centred vertically in the box.
    const float left = origin.x + style.FramePadding.x;
    float y = origin.y + (boxHeight - textHeight) / 2;
    // Intersected with the child's own clip rectangle, so scrolled text doesn't spill out of the
    // view.
    ImGui::PushClipRect(origin, ImVec2(origin.x + width, origin.y + boxHeight), true);
    for (const auto& line : lines) {
        ImGui::SetCursorScreenPos(ImVec2(left, y));
        bool firstRun = true;
        for (const RichTextRun& run : line) {
            // Runs of one line join without a gap, as only their colour differs.
            if (!firstRun) ImGui::SameLine(0, 0);
            firstRun = false;
            if (run.color) {
                ImGui::PushStyleColor(ImGuiCol_Text,
                                      ImVec4(run.color->r, run.color->g, run.color->b, run.color->a));
                // Unformatted, so a percent sign in a log is not read as a format.
                ImGui::TextUnformatted(run.text.c_str(), run.text.c_str() + run.text.size());
                ImGui::PopStyleColor();
            } else {
                ImGui::TextUnformatted(run.text.c_str(), run.text.c_str() + run.text.size());
            }
        }
        y += lineHeight;
    }
    ImGui::PopClipRect();
    // Shapes put on the draw list don't count towards the content size. The dummy item covers the
    // box, and that gives the child its scroll range.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, boxHeight));
}

}  // namespace Zelk
