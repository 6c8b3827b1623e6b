// AudioManager: the audio node of the newer menus (named and tagged "AudioManager"), kept for the
// whole run. Its own source plays button clicks; `music` plays on across scene loads. The
// settings screen mutes and unmutes through it.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace VelmorPkg {

class AudioManager : public platform::Behaviour {
public:
    static platform::Ref<AudioManager> Instance;

    platform::Ref<platform::AudioSource> music;
    platform::Ref<platform::AudioSource> clip;

    // true mutes every active source of the loaded scenes, the music included; false unmutes.
    void HandleSound(bool status);
    // Mutes (true) or unmutes the music source.
    void HandleMusic(bool status);

    void OnCreate() override;
};

}  // namespace VelmorPkg
