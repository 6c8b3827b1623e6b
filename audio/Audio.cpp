#include "audio/Audio.h"

#include "audio/AudioSettings.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

platform::Ref<Audio> Audio::Instance;

void Audio::OnCreate() {
    if (Instance && Instance.get() != this) {
        // A later copy gives up only itself; its node stays.
        platform::Engine::Destroy(this);
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void Audio::OnStart() {
    // First-run volumes only: the player's chosen volumes survive a restart.
    VelmorGameSet::FirstRunFloat(VelmorGameSet::Keys::SetSound, 0.5f);
    VelmorGameSet::FirstRunFloat(VelmorGameSet::Keys::SetMusic, 0.5f);
}

void Audio::OnUpdate() {
    platform::Node* pressed = PressedCanvasElement();
    if (!pressed) return;
    // The driving buttons are held and tapped all race long: no clicks for them.
    platform::Node* parent = pressed->parent();
    if (parent && parent->name() == "Controller Buttons") return;
    if (platform::AudioSource* c = clip.get()) c->Play();
}

void Audio::SetMusic() {
    platform::AudioSource* m = music.get();
    platform::Engine* engine = platform::Engine::current();
    if (!m || !engine) {
        platform::LogWarning("Audio: SetMusic without a music source");
        return;
    }
    m->clip = engine->activeSceneName() == "Gameplay" ? gameplayMusic : menuMusic;
    m->Play();
}

}  // namespace VelmorPkg
