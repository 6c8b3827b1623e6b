/*
 * Ties the string names of the two audio behaviours, their fields and their operations to C++
 * members through the registry.
 */
#include "audio/AudioTypes.h"

#include "audio/Audio.h"
#include "audio/AudioManager.h"
#include "platform/core/registry.h"

namespace VelmorPkg {

void RegisterAudioBehaviourTypes(platform::Registry& reg) {
    // Instance is not registered here; OnCreate sets it at run time.
    reg.Type<AudioManager>("VelmorPkg.AudioManager")
        .Field("music", &AudioManager::music)
        .Field("clip", &AudioManager::clip)
        .Op("HandleSound", &AudioManager::HandleSound)
        .Op("HandleMusic", &AudioManager::HandleMusic);
    reg.Type<Audio>("VelmorPkg.Audio")
        .Field("clip", &Audio::clip)
        .Field("music", &Audio::music)
        .Field("menuMusic", &Audio::menuMusic)
        .Field("gameplayMusic", &Audio::gameplayMusic)
        .Op("SetMusic", &Audio::SetMusic);
}

}  // namespace VelmorPkg
