#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {

AudioSystem::AudioSystem() : device_(std::make_unique<NullAudioDevice>()) {
    device_->Open(mixer_);
#ifdef VELMOR_CONTENT_DIR
    // Recordings shipped with the game; synthesised clips fill in whatever is not there.
    LoadClips(std::string(VELMOR_CONTENT_DIR) + "/audio");
#endif
}

AudioSystem::~AudioSystem() {
    device_->Close();
    // Components normally leave before the systems go; any that did not must not call back.
    for (AudioSource* s : sources_) {
        s->system_ = nullptr;
        s->voice_ = {};
    }
}

AudioSystem* AudioSystem::Current() {
    Engine* e = Engine::current();
    return e ? &e->System<AudioSystem>() : nullptr;
}

bool AudioSystem::UseDevice(std::unique_ptr<AudioDevice> device) {
    if (!device) {
        LogWarning("AudioSystem: no device given; keeping " + std::string(device_->name()));
        return false;
    }
    device_->Close();
    if (device->Open(mixer_)) {
        device_ = std::move(device);
        // Clips made for the null device get their samples here, not on the audio thread.
        if (device_->readsSamples())
            for (const std::string& n : clips_.Names())
                if (ClipPtr c = clips_.Find(n)) c->samples();
        Log(std::string("AudioSystem: output on the ") + device_->name() + " device");
        return true;
    }
    LogWarning(std::string("AudioSystem: the ") + device->name() + " device did not open; audio runs silent");
    device_ = std::make_unique<NullAudioDevice>();
    device_->Open(mixer_);
    return false;
}

ClipPtr AudioSystem::FindClip(std::string_view name) {
    if (ClipPtr c = clips_.Find(name)) return c;
    const auto& synth = SynthesisedClipNames();
    if (std::find(synth.begin(), synth.end(), name) == synth.end()) return nullptr;
    // Made on first use: most scenes need only a few of them. Against a device that never reads
    // samples, only the length is made.
    ClipPtr c = SynthesiseClip(name, device_->readsSamples() ? ClipSamples::Now : ClipSamples::OnFirstRead);
    clips_.Add(c);
    return c;
}

AudioListener* AudioSystem::activeListener() const {
    return listeners_.empty() ? nullptr : listeners_.back();
}

void AudioSystem::OnFrameBegin(float realDelta) {
    device_->Update(realDelta);
}

void AudioSystem::OnAfterLateUpdate() {
    // The listener's pose and the changed settings go to the mixer under one lock, not one each.
    changes_.clear();
    ListenerPose pose;
    const bool listening = ListenerPoseNow(pose);
    AudioSource::SyncAll(sources_, changes_);
    mixer_.SetParams(changes_, listening ? &pose : nullptr);
}

bool AudioSystem::ListenerPoseNow(ListenerPose& pose) const {
    AudioListener* l = activeListener();
    if (!l || !l->node()) return false;
    pose = {l->node()->position(), l->node()->right()};
    return true;
}

void AudioSystem::SyncListener() {
    ListenerPose pose;
    if (ListenerPoseNow(pose)) mixer_.SetListener(pose);
}

void AudioSystem::AddSource(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::RemoveSource(AudioSource* s) {
    std::erase(sources_, s);
}

void AudioSystem::AddListener(AudioListener* l) {
    std::erase(listeners_, l);
    listeners_.push_back(l);
    SyncListener();
}
void AudioSystem::RemoveListener(AudioListener* l) {
    std::erase(listeners_, l);
}

}  // namespace platform
