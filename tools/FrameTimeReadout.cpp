/*
 * Samples frame time into text and draws it while the derived class's show flag is set. The update
 * pass feeds the gesture, the late pass refreshes the text and copies the flag to `shown`, and the
 * immediate-mode pass draws. Nothing here clears the flag, so the gesture can show the readout but
 * not hide it.
 */
#include "tools/FrameTimeReadout.h"

#include <cmath>

#include "platform/core/application.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace VelmorGameSet {

using namespace platform;

void FrameTimeReadout::AutoResize(int screenWidth, int screenHeight) {
    Gui::AutoResize(screenWidth, screenHeight);
}

std::string FrameTimeReadout::FormatMsf(float ms) {
    if (!std::isfinite(ms) || ms < 0) return "0";
    // Rounding to whole tenths first lets carries work: 16.67 becomes 167 and then "16.7", 0.5
    // becomes ".5", and 0.04 leaves the string empty, which is returned as "0".
    const long long tenths = std::llround(static_cast<double>(ms) * 10.0);
    const long long whole = tenths / 10;
    const long long digit = tenths % 10;
    std::string s = whole > 0 ? std::to_string(whole) : std::string();
    if (digit != 0) s += "." + std::to_string(digit);
    return s.empty() ? "0" : s;
}

void FrameTimeReadout::StepGesture(float dt, bool gestureHeld) {
    if (!gestureHeld) {
        // Letting go early discards the progress, so the hold must be unbroken.
        timer_ = 0.0f;
        return;
    }
    if (timer_ < kGestureSeconds) timer_ += dt;
    if (timer_ >= kGestureSeconds) {
        showFlag() = true;
        timer_ = 0.0f;
    }
}

void FrameTimeReadout::StepRefresh(float dt) {
    // The frame that brings the timer to zero or below only counts down; the sample comes from the
    // following frame's dt alone.
    if (update_timer > 0.0f) {
        update_timer -= dt;
        return;
    }
    // A frame that took no measurable time has no rate; wait for the next one.
    if (!(dt > 0.0f)) return;
    update_timer = kRefreshSeconds;
    fps = 1.0f / dt;
    const float msf = MS_PER_SEC / fps;
    // The offset changes the rate only: a dt of 0.02 reads 20 msf, with 50 FPS at offset 0 or 70
    // at offset 20.
    const long long rate = std::llround(static_cast<double>(fps) + rateOffset());
    fps_s = FormatMsf(msf) + " msf\n(" + std::to_string(rate) + " FPS)";
}

void FrameTimeReadout::OnStart() {
    fps_label.fontSize = static_cast<float>(font_size);
    if (startShown) showFlag() = true;
}

void FrameTimeReadout::OnUpdate() {
    if (showFlag()) {
        fps_label.color = Color(font_color.x, font_color.y, font_color.z, font_color.w);
        fps_label.fontSize = static_cast<float>(font_size);
    }
    StepGesture(Time::unscaledDeltaTime(), Input::GetKey(Key::Escape) || Input::touchCount() >= 3);
}

void FrameTimeReadout::OnLateUpdate() {
    StepRefresh(Time::unscaledDeltaTime());
    shown = showFlag();
}

void FrameTimeReadout::OnImmediateGui() {
    AutoResize(1280, 800);
    if (showFlag()) Gui::Label(UiRect{fps_rect.x, fps_rect.y, fps_rect.z, fps_rect.w}, fps_s, fps_label);
}

}  // namespace VelmorGameSet
