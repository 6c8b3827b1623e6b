#include "platform/render/render_quality.h"

#include <algorithm>

#include "platform/core/application.h"
#include "platform/render/renderer.h"

namespace platform {

RenderQuality QualityForLevel(int level) {
    // Tuned for the race tracks: at the lowest level the next corner or two stays in view.
    static constexpr RenderQuality kLevels[] = {
        {180.0f, 0.25f, false, 0.6f},  // very low
        {450.0f, 0.5f, false, 0.85f},  // low
        {0.0f, 1.0f, true, 1.0f},      // medium and up: everything
    };
    constexpr int kCount = static_cast<int>(sizeof(kLevels) / sizeof(kLevels[0]));
    return kLevels[std::clamp(level, 0, kCount - 1)];
}

RenderQuality CurrentQuality() {
    return QualityForLevel(Application::qualityLevel());
}

void ApplyQuality(const RenderQuality& q, Frame& frame, Color skyColor) {
    frame.sceneScale = std::clamp(q.resolutionScale, 0.25f, 1.0f);
    for (CameraView& cam : frame.cameras) {
        if (!q.motionBlur) cam.motionBlur = false;
        if (q.drawDistance > 0.0f && !cam.orthographic) cam.farClip = std::min(cam.farClip, q.drawDistance);
    }
    if (q.drawDistance <= 0.0f) return;
    FogSettings& fog = frame.world.fog;
    if (!fog.enabled) {
        fog.enabled = true;
        fog.r = skyColor.x;
        fog.g = skyColor.y;
        fog.b = skyColor.z;
        fog.start = q.drawDistance * 0.5f;
        fog.end = q.drawDistance;
        return;
    }
    // The scene's own fog stays as it is where it already ends before the edge.
    if (fog.end > q.drawDistance) {
        fog.end = q.drawDistance;
        fog.start = std::min(fog.start, q.drawDistance * 0.5f);
    }
}

}  // namespace platform
