// Audio (VelmorPkg.Audio): the audio node of the older menus, kept for the whole run. Its own
// source plays button clicks (not for the driving buttons); `music` plays the menu music, or the
// gameplay music in the scene named "Gameplay".
#pragma once

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace VelmorPkg {

class Audio : public platform::Behaviour {
public:
    static platform::Ref<Audio> Instance;

    platform::Ref<platform::AudioSource> clip;
    platform::Ref<platform::AudioSource> music;
    std::string menuMusic;      // clip name
    std::string gameplayMusic;  // clip name

    // Chooses the music for the active scene and plays it from the start.
    void SetMusic();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
};

}  // namespace VelmorPkg
