// What the application's quality level changes in the picture: how far the cameras see (the
// fog closes in ahead of that edge so nothing pops), how many particles the emitters make,
// whether motion blur runs, and the share of the screen's resolution the 3D view is drawn at
// (the UI always draws at full resolution). Level 2 and up draw everything.
#pragma once

#include "platform/math/math.h"

namespace platform {

struct Frame;

struct RenderQuality {
    float drawDistance = 0.0f;   // metres; 0: the cameras' own far clip
    float particleShare = 1.0f;  // of each emitter's rate and burst
    bool motionBlur = true;
    float resolutionScale = 1.0f;  // 3D view, of the screen's size
};

// The profile of a quality level (below 0 reads as 0, above the top as the top).
RenderQuality QualityForLevel(int level);
// The profile of Application::qualityLevel().
RenderQuality CurrentQuality();

// Applies `q` to a frame collected from the scenes: perspective cameras see no further than the
// draw distance, the fog ends there (in the sky colour when the scene had none), motion blur is
// switched off when the profile has none, and the frame's scene scale is set.
void ApplyQuality(const RenderQuality& q, Frame& frame, Color skyColor);

}  // namespace platform
