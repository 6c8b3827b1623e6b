/*
 * Turns the UI's draw list, its 3D texts and a running simulated advert into draw calls on the
 * frame. DrawUi reads what the current UI system holds, and the small helpers translate its enums
 * and rectangles to the renderer's. DrawAdOverlay asks the ad network for the current show and
 * paints a full opaque screen from it, so it belongs after DrawUi if it is to cover the UI.
 * AdCloseButtonRect depends on the screen size alone, so drawing and touch testing can share one
 * rectangle.
 */
#include "app/overlay.h"

#include <cmath>
#include <cstdio>

#include "platform/ads/ad_network.h"
#include "platform/ui/ui_system.h"

namespace velmor {

using namespace platform;

namespace {

TextAlign AlignOf(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperLeft:
            return TextAlign::UpperLeft;
        case TextAlignment::UpperCenter:
            return TextAlign::UpperCenter;
        case TextAlignment::UpperRight:
            return TextAlign::UpperRight;
        case TextAlignment::MiddleLeft:
            return TextAlign::MiddleLeft;
        case TextAlignment::MiddleCenter:
            return TextAlign::MiddleCenter;
        case TextAlignment::MiddleRight:
            return TextAlign::MiddleRight;
        case TextAlignment::LowerLeft:
            return TextAlign::LowerLeft;
        case TextAlignment::LowerCenter:
            return TextAlign::LowerCenter;
        case TextAlignment::LowerRight:
            return TextAlign::LowerRight;
    }
    // Reached only by a value outside the nine names, since the switch has no default.
    return TextAlign::UpperLeft;
}

FillMethod FillOf(UiFillMethod m) {
    switch (m) {
        case UiFillMethod::Horizontal:
            return FillMethod::Horizontal;
        case UiFillMethod::Vertical:
            return FillMethod::Vertical;
        case UiFillMethod::Radial360:
            return FillMethod::Radial360;
    }
    return FillMethod::None;
}

PixelRect ToPixels(const UiRect& r) {
    return PixelRect{r.x, r.y, r.width, r.height};
}

}  // namespace

void DrawUi(Renderer& renderer, Frame& frame) {
    UiSystem* ui = UiSystem::Current();
    if (!ui) return;
    for (const UiDrawCommand& c : ui->drawList().commands) {
        // Push and pop surround each single command, so one command's clip never reaches the next.
        if (c.clipped) frame.ui.PushClip(ToPixels(c.clip));
        if (c.kind == UiDrawCommand::Kind::Rect) {
            // Without a sprite the handle stays at its default and no texture is looked up.
            TextureHandle tex = c.sprite.empty() ? TextureHandle{} : renderer.FindTexture(c.sprite);
            ImageFill fill;
            // An image at 1.0 or more keeps the default fill; one at 0.4, say, also needs its
            // method, origin and direction.
            if (c.fillAmount < 1.0f) {
                fill.method = FillOf(c.fillMethod);
                fill.amount = c.fillAmount;
                fill.origin = c.fillOrigin;
                fill.clockwise = c.fillClockwise;
            }
            frame.ui.DrawRect(ToPixels(c.rect), c.color, tex, {}, fill);
        } else {
            TextStyle style;
            style.size = c.fontSize > 0 ? c.fontSize : 24.0f;
            style.color = c.color;
            style.align = AlignOf(c.alignment);
            style.wrap = c.wrap;
            frame.ui.DrawText(c.text, ToPixels(c.rect), style);
            // The caret gets the same text, rectangle and style as the text itself, so that both
            // are laid out alike.
            if (c.caret) frame.ui.DrawCaret(c.text, ToPixels(c.rect), style);
        }
        if (c.clipped) frame.ui.PopClip();
    }
    // These carry a model transform and a layer, so they join the frame's world texts and not its
    // 2D list.
    for (const UiWorldText& t : ui->worldTexts()) {
        WorldText w;
        w.text = t.text;
        w.model = t.model;
        w.style.size = t.size;
        w.style.color = t.color;
        w.style.align = AlignOf(t.anchor);
        w.layer = t.layer;
        frame.world.texts.push_back(std::move(w));
    }
}

PixelRect AdCloseButtonRect(float w, float h) {
    // Sized by the shorter side, but at least 48 pixels, which applies below 600. At 1280 x 720
    // the side is 57.6 and the rectangle starts at x 1199.36, y 23.04, leaving 23.04 free above
    // and to the right.
    const float s = std::max(48.0f, std::min(w, h) * 0.08f);
    return PixelRect{w - s * 1.4f, s * 0.4f, s, s};
}

void DrawAdOverlay(Frame& frame) {
    auto show = AdNetwork::Instance().CurrentShow();
    if (!show) return;
    const Vec2 size = frame.ui.size();
    const bool rewarded = show->format == AdFormat::Rewarded;
    frame.ui.DrawRect(PixelRect{0, 0, size.x, size.y},
                      rewarded ? Color(0.10f, 0.12f, 0.25f, 1) : Color(0.15f, 0.08f, 0.08f, 1));
    TextStyle title;
    title.size = size.y * 0.07f;
    title.align = TextAlign::MiddleCenter;
    frame.ui.DrawText(rewarded ? "Rewarded video" : "Advertisement",
                      PixelRect{0, size.y * 0.3f, size.x, size.y * 0.15f}, title);
    TextStyle small = title;
    small.size = size.y * 0.04f;
    small.color = Color(0.8f, 0.8f, 0.85f, 1);
    frame.ui.DrawText("(simulated advert: " + show->unitId + ")",
                      PixelRect{0, size.y * 0.45f, size.x, size.y * 0.08f}, small);
    // Rounded up, so 4.2 s reads 5 and the last fraction of a second still reads 1; at zero the
    // line goes away.
    if (rewarded && show->secondsLeft > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Reward in %d s", static_cast<int>(std::ceil(show->secondsLeft)));
        frame.ui.DrawText(buf, PixelRect{0, size.y * 0.58f, size.x, size.y * 0.08f}, small);
    }
    if (show->closeButtonVisible) {
        PixelRect r = AdCloseButtonRect(size.x, size.y);
        frame.ui.DrawRect(r, Color(0.9f, 0.9f, 0.9f, 1));
        TextStyle x = title;
        x.size = r.height * 0.7f;
        x.color = Color(0.1f, 0.1f, 0.1f, 1);
        frame.ui.DrawText("X", r, x);
    }
}

}  // namespace velmor
