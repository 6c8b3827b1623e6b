/*
 * Enabled listeners join the AudioSystem's list here and leave it when disabled, which hands
 * hearing back to the one enabled before.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"

namespace platform {

float AudioListener::volume() {
    // Looks up without creating, so a read never builds an audio system; SetVolume goes through
    // Current(), which does.
    Engine* e = Engine::current();
    AudioSystem* s = e ? e->FindSystem<AudioSystem>() : nullptr;
    return s ? s->listenerVolume() : 1.0f;
}

void AudioListener::SetVolume(float volume) {
    AudioSystem* s = AudioSystem::Current();
    if (!s) {
        LogWarning("AudioListener: volume set without an engine");
        return;
    }
    s->SetListenerVolume(volume);
}

void AudioListener::OnEnable() {
    if (AudioSystem* s = AudioSystem::Current()) s->AddListener(this);
}

void AudioListener::OnDisable() {
    // Looked up, not created: the engine may be shutting down.
    if (Engine* e = Engine::current())
        if (AudioSystem* s = e->FindSystem<AudioSystem>()) s->RemoveListener(this);
}

}  // namespace platform
