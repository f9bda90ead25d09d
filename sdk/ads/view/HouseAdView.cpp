#include "sdk/ads/view/HouseAdView.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "engine/gfx/ImGuiHost.h"
#include "engine/host/Host.h"
#include "engine/platform/Screen.h"

namespace Sdk::Ads {

namespace {

// Screen (origin bottom-left) to GUI pixels (origin top-left).
ImVec2 Gui(float x, float y) {
    return {x, static_cast<float>(Engine::Screen::height()) - y};
}

void FillRect(ImDrawList* dl, const Engine::Rect& r, ImU32 colour, float rounding = 0) {
    dl->AddRectFilled(Gui(r.xMin(), r.yMax()), Gui(r.xMax(), r.yMin()), colour, rounding);
}

void CentredText(ImDrawList* dl, float size, Engine::Vector2 centre, ImU32 colour, const char* text) {
    ImFont* font = ImGui::GetFont();
    ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text);
    ImVec2 p = Gui(centre.x, centre.y);
    dl->AddText(font, size, {p.x - extent.x / 2, p.y - extent.y / 2}, colour, text);
}

}  // namespace

void HouseAdView::Install() {
    HouseAdMediation::SetPainter(&HouseAdView::Draw);
}

void HouseAdView::Draw(const HouseAdMediation& ads) {
    Engine::Gfx::ImGuiHost* gui = Engine::Host::CurrentGui();
    if (!gui || !gui->IsInitialized() || !ImGui::GetCurrentContext()) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    const Overlay overlay = ads.CurrentOverlay();
    const float unit = std::min(w, h) / 20;

    if (ads.IsBannerVisible() && overlay == Overlay::None) {
        const Engine::Rect r = ads.BannerRect();
        FillRect(dl, r, IM_COL32(32, 96, 160, 255));
        FillRect(dl, {r.x + 4, r.y + 4, r.width - 8, r.height - 8}, IM_COL32(250, 214, 84, 255), 6);
        CentredText(dl, r.height * 0.4f, r.center(), IM_COL32(40, 40, 60, 255), "PLUME  -  Claw Puzzle!");
        CentredText(dl, r.height * 0.18f, {r.xMax() - r.height * 0.3f, r.yMax() - r.height * 0.2f},
                    IM_COL32(40, 40, 60, 255), "AD");
    }
    if (overlay == Overlay::None) return;

    const ImU32 back = overlay == Overlay::Landing ? IM_COL32(236, 240, 244, 255) : IM_COL32(24, 28, 48, 255);
    FillRect(dl, {0, 0, w, h}, back);
    const ImU32 ink = overlay == Overlay::Landing ? IM_COL32(30, 30, 40, 255) : IM_COL32(255, 255, 255, 255);
    const char* title = overlay == Overlay::Interstitial ? "PLUME  Deluxe"
                        : overlay == Overlay::Reward     ? "Watch and earn a coin"
                                                         : "Plume - house ad page";
    CentredText(dl, unit * 1.6f, {w / 2, h * 0.7f}, ink, title);
    // The picture of the ad: a claw over a prize.
    const ImVec2 c = Gui(w / 2, h * 0.46f);
    dl->AddLine({c.x, c.y - unit * 4}, {c.x, c.y - unit * 1.5f}, IM_COL32(200, 200, 210, 255), unit * 0.2f);
    dl->AddLine({c.x, c.y - unit * 1.5f}, {c.x - unit * 1.5f, c.y}, IM_COL32(230, 120, 80, 255), unit * 0.3f);
    dl->AddLine({c.x, c.y - unit * 1.5f}, {c.x + unit * 1.5f, c.y}, IM_COL32(230, 120, 80, 255), unit * 0.3f);
    dl->AddCircleFilled({c.x, c.y + unit * 0.6f}, unit * 0.9f, IM_COL32(250, 214, 84, 255));

    const Engine::Rect cta = ads.CallToActionRect();
    FillRect(dl, cta, IM_COL32(70, 180, 110, 255), unit * 0.4f);
    CentredText(dl, cta.height * 0.45f, cta.center(), IM_COL32(255, 255, 255, 255),
                overlay == Overlay::Landing ? "Open store" : "Play now");

    if (overlay == Overlay::Reward && !ads.IsRewardPaid()) {
        const int left = static_cast<int>(ads.RewardSecondsLeft() + 0.999);
        const std::string text = std::to_string(left);
        const Engine::Rect r = ads.CloseControlRect();
        dl->AddCircleFilled(Gui(r.center().x, r.center().y), r.width / 2, IM_COL32(0, 0, 0, 160));
        CentredText(dl, r.height * 0.6f, r.center(), IM_COL32(255, 255, 255, 255), text.c_str());
    }
    if (ads.IsCloseControlShown()) {
        const Engine::Rect r = ads.CloseControlRect();
        const ImVec2 centre = Gui(r.center().x, r.center().y);
        dl->AddCircleFilled(centre, r.width / 2, IM_COL32(255, 255, 255, 235));
        const float k = r.width * 0.22f;
        dl->AddLine({centre.x - k, centre.y - k}, {centre.x + k, centre.y + k}, IM_COL32(30, 30, 40, 255),
                    r.width * 0.09f);
        dl->AddLine({centre.x - k, centre.y + k}, {centre.x + k, centre.y - k}, IM_COL32(30, 30, 40, 255),
                    r.width * 0.09f);
    }
}

}  // namespace Sdk::Ads
