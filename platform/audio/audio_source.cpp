#include "platform/audio/audio_source.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {

AudioSource::~AudioSource() {
    ReleaseVoice();
}

VoiceParams AudioSource::Params() const {
    VoiceParams p;
    p.volume = volume;
    p.mute = mute;
    p.loop = loop;
    p.pitch = pitch;
    p.pan = panStereo;
    p.spatialBlend = spatialBlend;
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    if (node()) p.position = node()->position();
    return p;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        LogWarning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    AudioSystem* sys = system_ ? system_ : AudioSystem::Current();
    if (!sys) return;
    ClipPtr c = clip == clipName_ && clip_ ? clip_ : sys->FindClip(clip);
    if (!c) {
        LogWarning("AudioSource on '" + name() +
                   "': " + (clip.empty() ? "no clip set" : "no clip named '" + clip + "'"));
        return;
    }
    Mixer& m = sys->mixer();
    if (!voice_.valid()) {
        voice_ = m.CreateVoice();
        if (!voice_.valid()) return;  // the mixer logged it
        system_ = sys;
        sys->AddSource(this);
    }
    clip_ = std::move(c);
    clipName_ = clip;
    m.SetClip(voice_, clip_);
    sentValid_ = false;  // a play always hands the voice every field
    Send(m);
    m.Play(voice_);
}

void AudioSource::Pause() {
    if (system_) system_->mixer().Pause(voice_);
}

void AudioSource::UnPause() {
    if (!system_) return;
    Sync();
    system_->mixer().Resume(voice_);
}

void AudioSource::Stop() {
    if (system_) system_->mixer().Stop(voice_);
}

bool AudioSource::IsPlaying() const {
    return system_ && system_->mixer().IsPlaying(voice_);
}

bool AudioSource::isPaused() const {
    return system_ && system_->mixer().state(voice_) == VoiceState::Paused;
}

double AudioSource::time() const {
    return system_ ? system_->mixer().playbackSeconds(voice_) : 0.0;
}

void AudioSource::Sync(std::vector<Mixer::ParamsChange>* batch) {
    if (!system_) return;
    Mixer& m = system_->mixer();
    if (clip != clipName_) {
        // A new clip stops what was playing; the next Play starts it.
        clipName_ = clip;
        clip_ = clip.empty() ? nullptr : system_->FindClip(clip);
        if (!clip_ && !clip.empty())
            LogWarning("AudioSource on '" + name() + "': no clip named '" + clip + "'");
        m.SetClip(voice_, clip_);
    }
    Send(m, batch);
}

namespace {

// Exact comparison: a NaN never matches, so the mixer still sees (and reports) it every time.
bool Same(const VoiceParams& a, const VoiceParams& b) {
    return a.volume == b.volume && a.mute == b.mute && a.loop == b.loop && a.pitch == b.pitch &&
           a.pan == b.pan && a.spatialBlend == b.spatialBlend && a.position == b.position &&
           a.minDistance == b.minDistance && a.maxDistance == b.maxDistance;
}

}  // namespace

void AudioSource::Send(Mixer& m, std::vector<Mixer::ParamsChange>* batch) {
    const VoiceParams p = Params();
    if (sentValid_ && Same(p, sent_)) return;
    if (batch)
        batch->push_back({voice_, p});
    else
        m.SetParams(voice_, p);
    sent_ = p;
    sentValid_ = true;
}

void AudioSource::ReleaseVoice() {
    if (!system_) return;
    system_->mixer().ReleaseVoice(voice_);
    system_->RemoveSource(this);
    system_ = nullptr;
    voice_ = {};
    sentValid_ = false;
}

void AudioSource::OnEnable() {
    if (playOnEnable && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    ReleaseVoice();
}

void AudioSource::OnDestroy() {
    ReleaseVoice();
}

}  // namespace platform
