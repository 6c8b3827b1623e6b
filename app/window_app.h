// The window app: an SDL window with OpenGL, wall-clock frames, input from mouse, keyboard,
// touch and gamepads, sound through SDL, and the simulated adverts drawn over the game.
#pragma once

#include <memory>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

// True when a window can be opened here (a display is set).
bool DisplayAvailable();

// Runs until the player quits (or --frames). Returns the exit status; 3 when no window could be
// opened (the caller may fall back to a headless run).
int RunWindow(platform::Engine& engine, const AppOptions& options);

constexpr int kNoWindow = 3;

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
    // Handles events and runs one frame. False once the game should stop (quit or --frames).
    bool Step();
    // The next frame counts from now (after a pause, so the game does not see the gap).
    void ResetClock();
    // Ends the game and closes the window; Step returns false afterwards.
    void Close();

private:
    struct State;
    platform::Engine& engine_;
    std::unique_ptr<State> state_;
};

}  // namespace velmor
