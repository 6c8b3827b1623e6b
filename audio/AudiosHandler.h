// AudiosHandler: the base of the scene managers that bring the stored volumes of the older menus
// to the sources of their scene. Effects get "SetSound", then the music source on the first
// child of the node tagged "AudioManager" gets "SetMusic".
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace VelmorPkg {

class AudiosHandler : public platform::Behaviour {
public:
    // Applies the stored volumes `time` seconds of real time from now (also while paused).
    void SetAllAudioSourcesVolume(float time);

protected:
    platform::Routine AudioSourcesVolume(float time);
};

}  // namespace VelmorPkg
