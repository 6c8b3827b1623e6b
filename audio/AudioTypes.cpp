#include "audio/AudioTypes.h"

#include "audio/AudioManager.h"
#include "platform/core/registry.h"

namespace VelmorPkg {

void RegisterAudioBehaviourTypes(platform::Registry& reg) {
    reg.Type<AudioManager>("VelmorPkg.AudioManager")
        .Field("music", &AudioManager::music)
        .Field("clip", &AudioManager::clip)
        .Op("HandleSound", &AudioManager::HandleSound)
        .Op("HandleMusic", &AudioManager::HandleMusic);
}

}  // namespace VelmorPkg
