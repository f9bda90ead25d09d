#include "sdk/ads/view/HouseAdView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/gfx/Display.h"
#include "engine/gfx/Renderer.h"
#include "engine/host/Host.h"
#include "engine/platform/Screen.h"

namespace Sdk::Ads {

namespace {

using Engine::Color;
using Engine::Rect;
using Engine::Vector2;
using Engine::Gfx::Renderer;
using Engine::Gfx::TextAnchor;

Color Rgb(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Screen (origin bottom-left) to target pixels (origin top-left).
Vector2 Px(float x, float y) {
    return {x, static_cast<float>(Engine::Screen::height()) - y};
}
Rect Px(const Rect& r) {
    return {r.x, static_cast<float>(Engine::Screen::height()) - r.yMax(), r.width, r.height};
}

void RoundedRect(Renderer& gfx, const Rect& screen, float radius, Color color) {
    const Rect r = Px(screen);
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2);
    std::vector<Vector2> pts;
    const int n = std::max(3, Renderer::CircleSegments(radius) / 4);
    const Vector2 corners[4] = {{r.xMax() - radius, r.y + radius},
                                {r.xMax() - radius, r.yMax() - radius},
                                {r.x + radius, r.yMax() - radius},
                                {r.x + radius, r.y + radius}};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= n; ++i) {
            const float a =
                (c * 90.0f - 90.0f + 90.0f * static_cast<float>(i) / n) * std::numbers::pi_v<float> / 180;
            pts.push_back({corners[c].x + radius * std::cos(a), corners[c].y + radius * std::sin(a)});
        }
    }
    gfx.FillPolygon(pts, color);
}

// Text at its real pixel size in the game's face, centred on a screen point.
void Label(Renderer& gfx, const std::string& text, Vector2 screenCentre, float pixels, Color color,
           bool bold = false) {
    gfx.DrawText(text, Px(screenCentre.x, screenCentre.y), std::max(1, static_cast<int>(std::lround(pixels))),
                 color, TextAnchor::Center, 0, bold);
}

void Banner(Renderer& gfx, const Rect& r) {
    const float edge = std::max(2.0f, r.height * 0.04f);
    gfx.FillRect(Px(r), Rgb(32, 96, 160));
    RoundedRect(gfx, {r.x + edge, r.y + edge, r.width - 2 * edge, r.height - 2 * edge}, r.height * 0.1f,
                Rgb(250, 214, 84));
    Label(gfx, "PLUME  -  Claw Puzzle!", r.center(), r.height * 0.34f, Rgb(40, 40, 60), true);
    // The ad mark: a small dark tag in the corner, large enough to read.
    const float tag = std::max(14.0f, r.height * 0.17f);
    const Rect mark{r.xMax() - edge - tag * 2.1f - 4, r.yMax() - edge - tag * 1.3f - 4, tag * 2.1f,
                    tag * 1.3f};
    RoundedRect(gfx, mark, tag * 0.25f, Rgb(40, 40, 60, 220));
    Label(gfx, "AD", mark.center(), tag, Rgb(255, 255, 255), true);
}

void CloseControl(Renderer& gfx, const Rect& r) {
    const Vector2 c = Px(r.center().x, r.center().y);
    gfx.FillCircle(c, r.width / 2, Rgb(255, 255, 255, 235));
    // The cross scales with the disc: for a width of 60 its arms reach 12 pixels from the centre
    // each way, with a stroke of 5.4.
    const float k = r.width * 0.2f, w = std::max(2.0f, r.width * 0.09f);
    gfx.DrawLine({c.x - k, c.y - k}, {c.x + k, c.y + k}, w, Rgb(30, 30, 40), Engine::Gfx::LineCap::Round);
    gfx.DrawLine({c.x - k, c.y + k}, {c.x + k, c.y - k}, w, Rgb(30, 30, 40), Engine::Gfx::LineCap::Round);
}

}  // namespace

void HouseAdView::Install() {
    HouseAdMediation::SetPainter(&HouseAdView::Draw);
}

void HouseAdView::Draw(const HouseAdMediation& ads) {
    Engine::Gfx::Display* display = Engine::Host::CurrentDisplay();
    if (!display || !display->IsOpen()) return;
    Renderer& gfx = display->GetRenderer();
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    const Overlay overlay = ads.CurrentOverlay();
    const float unit = std::min(w, h) / 20;

    if (ads.IsBannerVisible() && overlay == Overlay::None) Banner(gfx, ads.BannerRect());
    if (overlay == Overlay::None) return;

    const bool landing = overlay == Overlay::Landing;
    gfx.FillRect({0, 0, w, h}, landing ? Rgb(236, 240, 244) : Rgb(24, 28, 48));
    const Color ink = landing ? Rgb(30, 30, 40) : Rgb(255, 255, 255);
    const char* title = overlay == Overlay::Interstitial ? "PLUME  Deluxe"
                        : overlay == Overlay::Reward     ? "Watch and earn a coin"
                                                         : "Plume - house ad page";
    Label(gfx, title, {w / 2, h * 0.72f}, unit * 1.5f, ink, true);
    // The picture of the ad: a claw over a prize.
    const Vector2 c = Px(w / 2, h * 0.46f);
    gfx.DrawLine({c.x, c.y - unit * 4}, {c.x, c.y - unit * 1.5f}, unit * 0.2f, Rgb(200, 200, 210));
    gfx.DrawLine({c.x, c.y - unit * 1.5f}, {c.x - unit * 1.5f, c.y}, unit * 0.3f, Rgb(230, 120, 80),
                 Engine::Gfx::LineCap::Round);
    gfx.DrawLine({c.x, c.y - unit * 1.5f}, {c.x + unit * 1.5f, c.y}, unit * 0.3f, Rgb(230, 120, 80),
                 Engine::Gfx::LineCap::Round);
    gfx.FillCircle({c.x, c.y - unit * 1.5f}, unit * 0.28f, Rgb(230, 120, 80));
    gfx.FillCircle({c.x, c.y + unit * 0.6f}, unit * 0.9f, Rgb(250, 214, 84));

    const Rect cta = ads.CallToActionRect();
    RoundedRect(gfx, cta, cta.height * 0.3f, Rgb(70, 180, 110));
    Label(gfx, landing ? "Open store" : "Play now", cta.center(), cta.height * 0.42f, Rgb(255, 255, 255),
          true);

    if (overlay == Overlay::Reward && !ads.IsRewardPaid()) {
        const int left = static_cast<int>(ads.RewardSecondsLeft() + 0.999);
        const Rect r = ads.CloseControlRect();
        gfx.FillCircle(Px(r.center().x, r.center().y), r.width / 2, Rgb(0, 0, 0, 160));
        Label(gfx, std::to_string(left), r.center(), r.height * 0.55f, Rgb(255, 255, 255), true);
    }
    if (ads.IsCloseControlShown()) CloseControl(gfx, ads.CloseControlRect());
}

}  // namespace Sdk::Ads
