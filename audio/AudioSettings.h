// The stored audio settings as the audio behaviours apply them: the two volumes of the older
// menus, the two mute switches of the newer ones, and the test for a click-worthy press.
#pragma once

#include <string_view>

namespace platform {
class AudioSource;
class Node;
class Scene;
}  // namespace platform

namespace VelmorPkg {

// A stored volume held to 0..1; a value outside that range (or not a number) is clamped with a
// warning, so a damaged store cannot blow up the mix.
float StoredVolume(std::string_view key);

// The stored switches: 1 means muted. Any other value (0, missing, damaged) means on.
bool SoundMutedByStore();
bool MusicMutedByStore();

// Sets the mute flag of every source of the scene, inactive ones included (a car the scene
// activates later follows the switch too).
void SetMuteOnAll(platform::Scene& scene, bool mute);
// With sound switched off, every source of the scene is muted. Sound on leaves the scene's own
// mute flags as they are.
void ApplyStoredSoundMute(platform::Scene& scene);
// The music is silent while either switch is off.
void ApplyStoredMusicMute(platform::AudioSource* music);

// The element the UI took this frame's first touch on, when the finger went down this frame
// and the element sits under a root tagged "UICanvas"; null otherwise.
platform::Node* PressedCanvasElement();

}  // namespace VelmorPkg
