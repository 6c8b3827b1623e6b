#include "audio/AudioManager.h"

#include "platform/core/engine.h"

namespace VelmorPkg {

platform::Ref<AudioManager> AudioManager::Instance;

void AudioManager::OnCreate() {
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void AudioManager::HandleSound(bool status) {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    for (platform::AudioSource* s : engine->FindComponents<platform::AudioSource>()) s->mute = status;
}

void AudioManager::HandleMusic(bool status) {
    if (platform::AudioSource* m = music.get()) m->mute = status;
}

}  // namespace VelmorPkg
