// FrameTimeReadout: what both frame-time overlays share. It samples one frame's real time every
// quarter second, formats it as milliseconds and a rate, and draws it in the immediate-mode pass
// once shown. Holding Escape, or three touches, for five seconds shows it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/math/math.h"
#include "platform/ui/gui.h"

namespace VelmorGameSet {

class FrameTimeReadout : public platform::Behaviour {
public:
    static constexpr const char* DISPLAY_TEXT_FORMAT = "{0} msf\n({1} FPS)";
    static constexpr const char* MSF_FORMAT = "#.#";
    static constexpr float MS_PER_SEC = 1000.0f;
    static constexpr float kGestureSeconds = 5.0f;
    static constexpr float kRefreshSeconds = 0.25f;

    platform::GuiStyle fps_label;
    platform::Vec4 fps_rect{10, 400, 100, 100};  // x, y, width, height in the 1280 x 800 layout
    platform::Vec4 font_color{1, 1, 1, 1};
    int font_size = 60;
    // Whether the first frame shows the readout; the shipped overlay waits for the gesture.
    bool startShown = true;
    float timer_ = 0.0f;
    std::string fps_s;
    float fps = 60.0f;
    float update_timer = 0.5f;
    // Whether the readout was drawn this frame (its class's show flag, as of the late pass).
    bool shown = false;

    // A pure scale so that positions and sizes are in a width x height layout over the screen.
    static void AutoResize(int screenWidth, int screenHeight);

    // Feeds one frame of real time `dt`: the gesture (held: Escape or three touches) and the
    // sampled readout. The frame callbacks call it; tests may too.
    void StepGesture(float dt, bool gestureHeld);
    void StepRefresh(float dt);

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnImmediateGui() override;

    // The readout's number of milliseconds: at most one decimal, no leading zero ("16.7", ".5").
    static std::string FormatMsf(float ms);

protected:
    virtual bool& showFlag() = 0;
    virtual int rateOffset() const { return 0; }
};

}  // namespace VelmorGameSet
