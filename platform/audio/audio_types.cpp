/*
 * Exposes AudioSource's settings and playback calls, and the AudioListener type, to the registry
 * by string name.
 */
#include "platform/audio/audio_types.h"

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"

namespace platform {

void RegisterAudioTypes(Registry& registry) {
    // Fields are bound as plain member pointers, so a write through one reaches the mixer only at
    // the source's next Sync or Play.
    registry.Type<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("mute", &AudioSource::mute)
        .Field("loop", &AudioSource::loop)
        .Field("pitch", &AudioSource::pitch)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("panStereo", &AudioSource::panStereo)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Op("Play", &AudioSource::Play)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause)
        .Op("Stop", &AudioSource::Stop);
    // Registered without fields: the listener's volume is static, so no instance holds one.
    registry.Type<AudioListener>("AudioListener");
}

}  // namespace platform
