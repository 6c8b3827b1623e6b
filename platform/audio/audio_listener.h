// AudioListener: the ears of the scene, usually on the camera. 3D sources are heard from the
// listener enabled last. The global listener volume scales everything that plays.
#pragma once

#include "platform/core/component.h"

namespace platform {

class AudioListener : public Component {
public:
    // The global volume (0..1) of the current engine's audio; 1 without an engine.
    static float volume();
    static void SetVolume(float volume);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
