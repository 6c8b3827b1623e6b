#include "audio/AudioManager.h"

#include "audio/Audio.h"
#include "audio/AudioSettings.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace VelmorPkg {

platform::Ref<AudioManager> AudioManager::Instance;

void AudioManager::OnCreate() {
    // A scene's own audio node (the race brings one) gives way to the node kept for the run,
    // whichever menu set kept it: one music loop, and the race music lands on the kept one.
    if ((Instance && Instance.get() != this) || Audio::Instance) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    engine->KeepAcrossLoads(node());
    // The stored switches outlive the sources they were flipped on: every scene that loads
    // later gets them too. The handle goes null with this manager, and the hook with it.
    platform::Ref<AudioManager> self(this);
    engine->AddSceneLoadedListener([self](platform::Scene& scene) {
        if (AudioManager* m = self.get()) m->OnSceneLoaded(scene);
    });
}

void AudioManager::OnStart() {
    // The scenes open at start (this manager's own included) get the stored switches once.
    if (platform::Engine* engine = platform::Engine::current())
        for (platform::Scene* s : engine->loadedScenes()) ApplyStoredSoundMute(*s);
    ApplyStoredMusicMute(music.get());
}

void AudioManager::OnSceneLoaded(platform::Scene& scene) {
    ApplyStoredSoundMute(scene);
    ApplyStoredMusicMute(music.get());
}

void AudioManager::OnUpdate() {
    if (!PressedCanvasElement()) return;
    if (platform::AudioSource* c = clip.get()) c->Play();
}

void AudioManager::HandleSound(bool status) {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    for (platform::Scene* scene : engine->loadedScenes()) SetMuteOnAll(*scene, status);
    // Sound back on does not override a music switch that is off.
    if (!status && MusicMutedByStore())
        if (platform::AudioSource* m = music.get()) m->mute = true;
}

void AudioManager::HandleMusic(bool status) {
    if (platform::AudioSource* m = music.get()) m->mute = status || SoundMutedByStore();
}

}  // namespace VelmorPkg
