/*
 * Reads the stored volumes and mute switches afresh from the current settings store on each call,
 * so a changed setting counts from the next call on. The switches take effect through the mute
 * flags of the sources, and a separate test finds the canvas element just pressed.
 */
#include "audio/AudioSettings.h"

#include <cmath>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_system.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

namespace Keys = VelmorGameSet::Keys;

float StoredVolume(std::string_view key) {
    const float v = platform::SettingsStore::Current().GetFloat(key);
    if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) return v;
    // Finite values go to the nearer end, so 1.7 becomes 1 and -0.2 becomes 0; NaN and both
    // infinities become 0, which is silence.
    const float held = std::isfinite(v) ? (v < 0.0f ? 0.0f : 1.0f) : 0.0f;
    platform::LogWarning("Audio: stored " + std::string(key) + " " + std::to_string(v) +
                         " is not a volume; using " + std::to_string(held));
    return held;
}

bool SoundMutedByStore() {
    return platform::SettingsStore::Current().GetInt(Keys::SoundStatus) == 1;
}
bool MusicMutedByStore() {
    return platform::SettingsStore::Current().GetInt(Keys::MusicStatus) == 1;
}

void SetMuteOnAll(platform::Scene& scene, bool mute) {
    for (const auto& root : scene.roots()) {
        if (root->destroyed()) continue;
        for (platform::AudioSource* s : root->GetComponentsInChildren<platform::AudioSource>(true))
            s->mute = mute;
    }
}

void ApplyStoredSoundMute(platform::Scene& scene) {
    if (SoundMutedByStore()) SetMuteOnAll(scene, true);
}

void ApplyStoredMusicMute(platform::AudioSource* music) {
    // Unlike the scene-wide pass, this writes the flag both ways, so it also unmutes the music
    // once neither switch is 1.
    if (music) music->mute = SoundMutedByStore() || MusicMutedByStore();
}

platform::Node* PressedCanvasElement() {
    // Without this test, an element that stays selected would count as pressed again in later
    // frames.
    if (!platform::Input::GetPointerDown()) return nullptr;
    platform::UiSystem* ui = platform::UiSystem::Current();
    platform::Node* selected = ui ? ui->selected() : nullptr;
    if (!selected) return nullptr;
    platform::Node* root = selected->root();
    return root && root->CompareTag("UICanvas") ? selected : nullptr;
}

}  // namespace VelmorPkg
