// The window app: an SDL window with OpenGL, wall-clock frames, input from mouse, keyboard,
// touch and gamepads, sound through SDL, and the simulated adverts drawn over the game. It
// applies what the game asks of the display: resolution and full screen, vertical sync, the
// target frame rate and the quality level; links open in the desktop's browser.
#pragma once

#include <memory>
#include <string>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

// True when a window can be opened here (a display is set).
bool DisplayAvailable();

// Runs until the player quits (or --frames). Returns the exit status; 3 when no window could be
// opened (the caller may fall back to a headless run).
int RunWindow(platform::Engine& engine, const AppOptions& options);

constexpr int kNoWindow = 3;

// Paces frames when vertical sync is off and a target frame rate is set: frames start on a
// fixed schedule, and a late frame restarts the schedule instead of hurrying to catch up.
class FrameLimiter {
public:
    // Called when a frame is done, at `now` seconds; how long to sleep before the next begins
    // (0: at once, also whenever vertical sync is on or no target is set).
    double Wait(double now, int targetFrameRate, int vSyncCount);

private:
    double due_ = -1;  // when the next frame should begin; -1 when not pacing
};

// The window loop one frame at a time, for hosts that own the loop (the browser calls Step once
// per animation frame).
class WindowLoop {
public:
    explicit WindowLoop(platform::Engine& engine);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Opens the window, renderer, sound and input. False (logged) when no window can be had.
    bool Open(const AppOptions& options);
    // Handles events and runs one frame. False once the game should stop (quit, --frames, a
    // screenshot that failed). `waitSeconds` gets how long to wait before the next frame when
    // the game paces its own frame rate.
    bool Step(double* waitSeconds = nullptr);
    // The next frame counts from now (after a pause, so the game does not see the gap).
    void ResetClock();
    // Every frame advances the game by `seconds` whatever the clock says (0: the clock), so a
    // run repeats exactly; for comparing runs.
    void SetFixedStep(float seconds) { fixedStep_ = seconds; }
    // Ends the game and closes the window; the exit status. Step returns false afterwards.
    int Close();

private:
    struct State;
    platform::Engine& engine_;
    std::unique_ptr<State> state_;
    float fixedStep_ = 0;
};

// The address the desktop's browser opens for a game link: a store link becomes the store's
// web page; web links stay as they are.
std::string BrowserLink(const std::string& url);

}  // namespace velmor
