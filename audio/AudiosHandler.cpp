/*
 * Waits in a routine, then gives the sources the stored sound volume and the music source its own.
 */
#include "audio/AudiosHandler.h"

#include "audio/AudioSettings.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

void AudiosHandler::SetAllAudioSourcesVolume(float time) {
    StartRoutine(AudioSourcesVolume(time));
}

platform::Routine AudiosHandler::AudioSourcesVolume(float time) {
    co_await platform::WaitRealtime(time);
    platform::Engine* engine = platform::Engine::current();
    if (!engine) co_return;
    // Read after the wait, so a volume changed in the meantime still counts.
    const float sound = StoredVolume(VelmorGameSet::Keys::SetSound);
    for (platform::AudioSource* s : engine->FindComponents<platform::AudioSource>()) s->volume = sound;
    // No audio node in this scene: the effect volumes stay as they are.
    platform::Node* audio = engine->FindWithTag("AudioManager");
    platform::Node* first = audio ? audio->GetChild(0) : nullptr;
    // This has to follow the loop, which can reach the music source too: with sound at 0.8 and
    // music at 0.3, it may get 0.8 first and must end at 0.3.
    if (platform::AudioSource* music = first ? first->GetComponent<platform::AudioSource>() : nullptr)
        music->volume = StoredVolume(VelmorGameSet::Keys::SetMusic);
}

}  // namespace VelmorPkg
