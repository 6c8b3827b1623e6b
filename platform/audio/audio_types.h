// Registers the audio components with the type registry, under the names content uses.
#pragma once

namespace platform {

class Registry;

// "AudioSource" (fields clip, volume, mute, loop, pitch, spatialBlend, panStereo, minDistance,
// maxDistance, playOnEnable; operations Play, Pause, UnPause, Stop) and "AudioListener".
void RegisterAudioTypes(Registry& registry);

}  // namespace platform
