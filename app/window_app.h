// The window app: an SDL window with OpenGL, wall-clock frames, input from mouse, keyboard,
// touch and gamepads, sound through SDL, and the simulated adverts drawn over the game.
#pragma once

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

// True when a window can be opened here (a display is set).
bool DisplayAvailable();

// Runs until the player quits (or --frames). Returns the exit status; 3 when no window could be
// opened (the caller may fall back to a headless run).
int RunWindow(platform::Engine& engine, const AppOptions& options);

constexpr int kNoWindow = 3;

}  // namespace velmor
