#include "platform/audio/audio_source.h"

#include <cmath>
#include <cstdint>

#include "platform/audio/audio_system.h"
#include "platform/core/bit_cast.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {

AudioSource::~AudioSource() {
    ReleaseVoice();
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
    if (clip != clipName_) [[unlikely]]
        NewClip(m);
    Send(m, batch);
}

[[gnu::cold, gnu::noinline]] void AudioSource::NewClip(Mixer& m) {
    // A new clip stops what was playing; the next Play starts it.
    clipName_ = clip;
    clip_ = clip.empty() ? nullptr : system_->FindClip(clip);
    if (!clip_ && !clip.empty()) LogWarning("AudioSource on '" + name() + "': no clip named '" + clip + "'");
    m.SetClip(voice_, clip_);
}

namespace {

inline bool SameBits(float a, float b) {
    return BitCast<uint32_t>(a) == BitCast<uint32_t>(b);
}

// Of the fields of `now`, those the mixer would not take as it holds them: not the same bits as
// `before` (a zero's sign too), or not finite (the mixer reports those each time it is handed them).
unsigned Differing(const VoiceParams& now, const VoiceParams& before) {
    auto differs = [](float a, float b) { return !SameBits(a, b) || !std::isfinite(a); };
    unsigned f = 0;
    if (differs(now.volume, before.volume)) f |= Mixer::kVolumeField;
    if (differs(now.pitch, before.pitch)) f |= Mixer::kPitchField;
    if (differs(now.pan, before.pan)) f |= Mixer::kPanField;
    if (differs(now.spatialBlend, before.spatialBlend)) f |= Mixer::kSpatialBlendField;
    if (differs(now.minDistance, before.minDistance) || differs(now.maxDistance, before.maxDistance))
        f |= Mixer::kDistanceFields;
    if (differs(now.position.x, before.position.x) || differs(now.position.y, before.position.y) ||
        differs(now.position.z, before.position.z))
        f |= Mixer::kPositionField;
    return f;
}

}  // namespace

void AudioSource::Send(Mixer& m, std::vector<Mixer::ParamsChange>* batch) {
    const Vec3 at = node() ? node()->position() : Vec3(0.0f);
    // Exact comparison: a NaN never matches, so the mixer still sees (and reports) it every time.
    if (sentValid_ && volume == sent_.volume && pitch == sent_.pitch && at == sent_.position &&
        mute == sent_.mute && loop == sent_.loop && panStereo == sent_.pan &&
        spatialBlend == sent_.spatialBlend && minDistance == sent_.minDistance &&
        maxDistance == sent_.maxDistance)
        return;
    VoiceParams p;
    p.volume = volume;
    p.mute = mute;
    p.loop = loop;
    p.pitch = pitch;
    p.pan = panStereo;
    p.spatialBlend = spatialBlend;
    p.position = at;
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    if (batch)
        batch->push_back({voice_, p, sentValid_ ? Differing(p, sent_) : Mixer::kAllFields});
    else
        m.SetParams(voice_, p);
    sent_ = p;
    sentValid_ = true;
}

// One loop with each source's look at its fields inline: about two dozen sources a frame.
[[gnu::flatten]] void AudioSource::SyncAll(const std::vector<AudioSource*>& sources,
                                           std::vector<Mixer::ParamsChange>& batch) {
    for (AudioSource* s : sources) s->Sync(&batch);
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
