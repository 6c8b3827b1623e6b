// RenderSettings: a scene's look: sky colour (what "Skybox" cameras clear to), ambient light and
// fog. When it is enabled (its scene loading) it sets the application's fog to its own values;
// code may switch fog after that (Application::fog()), and the renderer draws what is set there.
#pragma once

#include "platform/core/component.h"
#include "platform/math/math.h"

namespace platform {

class RenderSettings : public Component {
public:
    Color skyColor{0.45f, 0.65f, 0.9f, 1.0f};
    Color ambientColor{0.35f, 0.35f, 0.4f, 1.0f};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1.0f};
    float fogStart = 50.0f;
    float fogEnd = 400.0f;
    // Draw a sky rather than a flat colour: skyColor overhead paling to the horizon (the fog's
    // colour when there is fog) and the sun where the scene's light comes from.
    bool skyGradient = false;

    // The settings of the active scene: the last enabled one in the active scene, else the last
    // enabled one anywhere; null when there is none.
    static RenderSettings* Current();

    void OnEnable() override;
    // Writes this scene's fog into the application's fog settings.
    void ApplyFog();
};

}  // namespace platform
