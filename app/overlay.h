// The window's 2D layer: the UI's draw list and 3D texts handed to the renderer, and the
// simulated advert's full-screen overlay with its close button and countdown.
#pragma once

#include "platform/render/renderer.h"

namespace velmor {

// Adds this frame's UI (canvases, immediate-mode labels, 3D text meshes) to `frame`.
void DrawUi(platform::Renderer& renderer, platform::Frame& frame);

// Draws the advert on screen, if any. Its close button's rectangle is where a touch closes it.
void DrawAdOverlay(platform::Frame& frame);
platform::PixelRect AdCloseButtonRect(float screenWidth, float screenHeight);

}  // namespace velmor
