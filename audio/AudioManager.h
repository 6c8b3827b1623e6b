// AudioManager: the audio node of the newer menus (named and tagged "AudioManager"), kept for the
// whole run. Its own source plays button clicks; `music` plays on across scene loads. The
// settings screen mutes and unmutes through it, and the stored switches ("SoundStatus",
// "MusicStatus": 1 is muted) are applied again at start and to every scene that loads. A later
// copy, or one arriving while the older menus' audio node is kept, removes its node.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace platform {
class Scene;
}

namespace VelmorPkg {

class AudioManager : public platform::Behaviour {
public:
    static platform::Ref<AudioManager> Instance;

    platform::Ref<platform::AudioSource> music;
    platform::Ref<platform::AudioSource> clip;

    // true mutes every source of the loaded scenes, the music included; false unmutes them,
    // except the music while "MusicStatus" keeps it off.
    void HandleSound(bool status);
    // Mutes (true) or unmutes the music source; it stays muted while "SoundStatus" is off.
    void HandleMusic(bool status);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void OnSceneLoaded(platform::Scene& scene);
};

}  // namespace VelmorPkg
