/*
 * Sums the playing voices into interleaved stereo, then shapes the sum with a headroom gain and a
 * peak limiter. Commands find their voice through Lookup and change its state, clip or parameters;
 * Mix reads these later and lets MixVoice resample and add each playing voice, while Advance only
 * moves positions. One mutex covers the voices, the listener, the output rate and the master
 * gains. The private helpers expect it to be held already and must not lock it again, since
 * std::mutex is not recursive.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace platform {
namespace {

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Kept cold and out of line so that callers build the message string only on the rare path.
[[gnu::cold, gnu::noinline]] void WarnNonFinite(const char* field) {
    LogWarning(std::string("Mixer: non-finite ") + field + " ignored");
}

// Takes `in` clamped into [lo, hi]; a non-finite value keeps `old` and is reported. Sources send
// their settings every frame they change: the usual path stays inline.
inline float Sane(float in, float old, float lo, float hi, const char* field) {
    // This test has to come before the clamp: comparisons with NaN are false, so std::clamp would
    // hand a NaN straight back.
    if (!std::isfinite(in)) [[unlikely]] {
        WarnNonFinite(field);
        return old;
    }
    return std::clamp(in, lo, hi);
}

}  // namespace

// The default goes in first because SetSampleRate leaves the rate alone when it refuses the
// argument.
Mixer::Mixer(int sampleRate) : sampleRate_(kDefaultSampleRate) {
    SetSampleRate(sampleRate);
}

int Mixer::sampleRate() const {
    std::lock_guard lock(mutex_);
    return sampleRate_;
}

void Mixer::SetSampleRate(int sampleRate) {
    if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
        LogWarning("Mixer: sample rate " + std::to_string(sampleRate) + " Hz refused");
        return;
    }
    std::lock_guard lock(mutex_);
    sampleRate_ = sampleRate;
    // Positions count clip frames, so a new output rate changes only how far each output frame
    // steps, not where a voice stands.
    for (Voice& v : voices_) Retime(v);
}

// Caches the clip's length and the clip frames to move per output frame. A 44100 Hz clip on a
// 48000 Hz output steps 0.91875 at pitch 1 and 1.8375 at pitch 2. Call it after any change of
// clip, pitch or output rate, or AdvanceVoice works with stale numbers.
void Mixer::Retime(Voice& v) const {
    if (!v.clip) return;
    v.clipFrames = static_cast<double>(v.clip->frameCount());
    v.step = static_cast<double>(v.clip->sampleRate()) / sampleRate_ * v.params.pitch;
}

VoiceId Mixer::CreateVoice() {
    std::lock_guard lock(mutex_);
    uint32_t index;
    // Released slots are reused first, the latest one first; the vector grows only when none is
    // free, up to kMaxVoices.
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
    } else if (voices_.size() < kMaxVoices) {
        index = static_cast<uint32_t>(voices_.size());
        voices_.emplace_back();
    } else {
        LogWarning("Mixer: all " + std::to_string(kMaxVoices) + " voices are in use");
        return {};
    }
    Voice& v = voices_[index];
    v.inUse = true;
    v.state = VoiceState::Stopped;
    // A reused slot still holds its last owner's settings, so they go back to the defaults here.
    v.params = VoiceParams{};
    Retime(v);
    v.position = 0.0;
    v.gainPrimed = false;
    return {index, v.generation};
}

void Mixer::ReleaseVoice(VoiceId id) {
    ClipPtr dropped;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        Voice* v = Lookup(id, "ReleaseVoice");
        if (!v) return;
        dropped = std::move(v->clip);
        v->inUse = false;
        v->state = VoiceState::Stopped;
        // Skip 0 on wrap-around: it means "no voice".
        if (++v->generation == 0) v->generation = 1;
        // A second release with the same id fails in Lookup, as the generation has moved on, so no
        // slot enters this list twice.
        freeList_.push_back(id.index);
    }
}

namespace {
[[gnu::cold, gnu::noinline]] void WarnReleased(const char* what) {
    LogWarning(std::string("Mixer: ") + what + " on a released voice");
}
}  // namespace

// Turns an id into its voice, or null. The generation exposes stale ids: once slot 3 is released
// at generation 1 it moves to 2, so the old id {3, 1} fails even after the slot has a new owner.
// The pointer is good only while the lock is held, since CreateVoice may grow the vector and move
// the voices.
Mixer::Voice* Mixer::Lookup(VoiceId id, const char* what) {
    if (!id.valid()) return nullptr;  // "no voice" is a normal state for a source without one
    if (id.index >= voices_.size() || !voices_[id.index].inUse ||
        voices_[id.index].generation != id.generation) [[unlikely]] {
        WarnReleased(what);
        return nullptr;
    }
    return &voices_[id.index];
}

// The same test for the queries, but without a warning: asking about a released voice is allowed
// and gives the caller's default answer.
const Mixer::Voice* Mixer::Lookup(VoiceId id) const {
    if (!id.valid() || id.index >= voices_.size()) return nullptr;
    const Voice& v = voices_[id.index];
    return v.inUse && v.generation == id.generation ? &v : nullptr;
}

bool Mixer::IsValid(VoiceId id) const {
    std::lock_guard lock(mutex_);
    return Lookup(id) != nullptr;
}

size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    // Slots are never erased, so the voices in use are all slots less the free ones.
    return voices_.size() - freeList_.size();
}

size_t Mixer::playingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) {
        return v.inUse && v.state == VoiceState::Playing;
    }));
}

void Mixer::SetClip(VoiceId id, ClipPtr clip) {
    // Declared before the lock guard and so destroyed after it: the old clip is let go once the
    // mutex is free, and the audio thread does not wait for that.
    ClipPtr dropped;
    std::lock_guard lock(mutex_);
    Voice* v = Lookup(id, "SetClip");
    if (!v) return;
    dropped = std::exchange(v->clip, std::move(clip));
    Retime(*v);
    v->state = VoiceState::Stopped;
    // The old position counted frames of the old clip and could lie past the end of the new one.
    v->position = 0.0;
    v->gainPrimed = false;
}

ClipPtr Mixer::clip(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Lookup(id);
    return v ? v->clip : nullptr;
}

void Mixer::SetParams(VoiceId id, const VoiceParams& in) {
    std::lock_guard lock(mutex_);
    ApplyParams(id, in, kAllFields);
}

// A frame's changes in one loop, each taken inline.
[[gnu::flatten]] void Mixer::SetParams(const std::vector<ParamsChange>& changes,
                                       const ListenerPose* listener) {
    if (changes.empty() && !listener) return;
    // One lock for the whole batch, so a Mix on another thread sees all of these changes or none
    // of them.
    std::lock_guard lock(mutex_);
    if (listener) ApplyListener(*listener);
    for (const ParamsChange& c : changes) ApplyParams(c.id, c.params, c.fields);
}

void Mixer::ApplyParams(VoiceId id, const VoiceParams& in, unsigned fields) {
    Voice* v = Lookup(id, "SetParams");
    if (!v) return;
    VoiceParams& p = v->params;
    // A field left out holds what it was last handed, so taking it again would change nothing.
    if (fields & kVolumeField) p.volume = Sane(in.volume, p.volume, 0.0f, 1.0f, "volume");
    if (fields & kPitchField) {
        const float pitch = Sane(in.pitch, p.pitch, 0.0f, kMaxPitch, "pitch");
        // Sources may resend an unchanged pitch, and the step needs working out again only when
        // the clamped value differs.
        const bool retime = pitch != p.pitch;
        p.pitch = pitch;
        if (retime) Retime(*v);  // the clip frames per output frame follow the pitch
    }
    if (fields & kPanField) p.pan = Sane(in.pan, p.pan, -1.0f, 1.0f, "pan");
    if (fields & kSpatialBlendField)
        p.spatialBlend = Sane(in.spatialBlend, p.spatialBlend, 0.0f, 1.0f, "spatial blend");
    // The minimum is settled first because the maximum is raised to meet it: 10 and 5 become 10
    // and 10. TargetGains relies on this order, as std::clamp needs its low bound no higher than
    // its high one, and on the 0.001 floor, which keeps its divisor above zero.
    if (fields & kDistanceFields) {
        p.minDistance = Sane(in.minDistance, p.minDistance, 0.001f, 1e9f, "min distance");
        p.maxDistance =
            std::max(p.minDistance, Sane(in.maxDistance, p.maxDistance, 0.001f, 1e9f, "max distance"));
    }
    if (fields & kPositionField) {
        // One bad component refuses the whole vector, so the voice stays at its last position
        // instead of a mixture of two.
        if (Finite(in.position))
            p.position = in.position;
        else
            WarnNonFinite("voice position");
    }
    // These two are copied whatever `fields` says, so a change that names only other fields must
    // still carry the right values here.
    p.mute = in.mute;
    p.loop = in.loop;
}

VoiceParams Mixer::params(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Lookup(id);
    return v ? v->params : VoiceParams{};
}

void Mixer::Play(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Lookup(id, "Play");
    if (!v) return;
    if (!v->clip) {
        LogWarning("Mixer: Play on a voice without a clip");
        return;
    }
    v->state = VoiceState::Playing;
    v->position = 0.0;
    // A fresh start takes its target gains at once; a ramp from gains left by an earlier play
    // would blur the attack.
    v->gainPrimed = false;
}

void Mixer::Pause(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Lookup(id, "Pause");
    if (v && v->state == VoiceState::Playing) v->state = VoiceState::Paused;
}

void Mixer::Resume(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Lookup(id, "Resume");
    if (v && v->state == VoiceState::Paused) {
        v->state = VoiceState::Playing;
        // Volume or placement may have changed during the pause, so the voice comes back at its
        // present gains instead of gliding from the old ones.
        v->gainPrimed = false;
    }
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Lookup(id, "Stop");
    // A paused voice is stopped too. The gains can stay as they are, because Play clears
    // gainPrimed before they are used again.
    if (!v) return;
    v->state = VoiceState::Stopped;
    v->position = 0.0;
}

VoiceState Mixer::state(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Lookup(id);
    return v ? v->state : VoiceState::Stopped;
}

double Mixer::playbackSeconds(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Lookup(id);
    // Dividing by the clip's own rate leaves pitch and output rate out: frame 22050 of a 44100 Hz
    // clip is 0.5 seconds.
    return v && v->clip ? v->position / v->clip->sampleRate() : 0.0;
}

void Mixer::SetListener(const ListenerPose& pose) {
    std::lock_guard lock(mutex_);
    ApplyListener(pose);
}

void Mixer::ApplyListener(const ListenerPose& pose) {
    // Position and direction are judged apart, so a bad value in one does not hold back the other.
    if (Finite(pose.position)) listener_.position = pose.position;
    const float len = glm::length(pose.right);
    // Kept at unit length so that the dot product in TargetGains stays within about -1 to 1. A
    // direction too short to normalise leaves the previous one in place.
    if (Finite(pose.right) && len > 1e-6f) listener_.right = pose.right / len;
}

ListenerPose Mixer::listener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

void Mixer::SetMasterVolume(float volume) {
    if (!std::isfinite(volume)) {
        LogWarning("Mixer: non-finite listener volume ignored");
        return;
    }
    std::lock_guard lock(mutex_);
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

// Works out the left and right gains a voice should reach, from its parameters, the listener and
// the master volume. MixVoice decides how quickly to get there.
void Mixer::TargetGains(const Voice& v, float& left, float& right) const {
    const VoiceParams& p = v.params;
    if (p.mute || p.volume <= 0.0f || masterVolume_ <= 0.0f) {
        left = right = 0.0f;
        return;
    }
    float attenuation = 1.0f;
    float spatialPan = 0.0f;
    if (p.spatialBlend > 0.0f) {
        const Vec3 toSource = p.position - listener_.position;
        // With limits 1 and 500, a source 4 units away gets 1/4 of its volume, one closer than 1
        // gets all of it, and one beyond 500 stays at 1/500.
        const float distance = glm::length(toSource);
        // Inverse-distance roll-off between the near and far limits.
        attenuation = p.minDistance / std::clamp(distance, p.minDistance, p.maxDistance);
        // A source on top of the listener has no direction, and dividing by a distance near zero
        // would spoil the pan, so it stays in the centre.
        if (distance > 1e-4f) spatialPan = glm::dot(toSource / distance, listener_.right) * kSpatialPanWidth;
    }
    // The blend weighs the flat and the placed result for both gain and pan, so 0.5 takes half of
    // each.
    const float b = p.spatialBlend;
    const float gain = p.volume * masterVolume_ * ((1.0f - b) + b * attenuation);
    const float pan = (1.0f - b) * p.pan + b * spatialPan;
    // Balance law: the centre keeps both sides at full gain, so 2D sounds play at their volume.
    left = gain * std::min(1.0f, 1.0f - pan);
    // At unit gain a pan of 0.5 gives left 0.5 and right 1. A fully placed source straight to the
    // right pans 0.6, leaving 0.4 in the left ear.
    right = gain * std::min(1.0f, 1.0f + pan);
}

// Moves a voice by many output frames in one step. It must end up where MixVoice would, wrapping
// or stopping at the clip's end by the same rules, so that silent voices keep time with audible
// ones.
void Mixer::AdvanceVoice(Voice& v, size_t frames) const {
    const double n = v.clipFrames;
    v.position += v.step * static_cast<double>(frames);
    if (v.position >= n) {
        if (v.params.loop) {
            // One step can pass the end several times, so the remainder is taken instead of one
            // length: position 250 in a 100-frame clip becomes 50.
            v.position = std::fmod(v.position, n);
        } else {
            v.state = VoiceState::Stopped;
            v.position = 0.0;
        }
    }
}

// Adds one voice to `out`, resampled by linear interpolation and with its gains gliding to their
// targets. The caller has checked that the voice has a clip, and `out` already holds the voices
// mixed before it.
void Mixer::MixVoice(Voice& v, float* out, size_t frames) {
    float targetL, targetR;
    TargetGains(v, targetL, targetR);
    if (!v.gainPrimed) {
        v.gainL = targetL;
        v.gainR = targetR;
        v.gainPrimed = true;
    }
    // The current gains must be zero as well as the targets; otherwise a voice that was just muted
    // would be cut off instead of fading out.
    if (targetL == 0.0f && targetR == 0.0f && v.gainL == 0.0f && v.gainR == 0.0f) {
        AdvanceVoice(v, frames);  // muted or silent: it keeps time without costing a mix
        return;
    }

    const AudioClip& clip = *v.clip;
    const size_t n = clip.frameCount();
    const double nd = static_cast<double>(n);
    const float* s = clip.samples().data();
    const bool stereo = clip.channels() == 2;
    const bool loop = v.params.loop;
    // The same ratio that Retime stores in v.step. The two must agree, or a voice would change
    // speed when it goes silent.
    const double step = static_cast<double>(clip.sampleRate()) / sampleRate_ * v.params.pitch;
    // The ramp always spans kGainRampFrames: from gain 1 to 0 over 128 frames, each frame takes
    // off 1/128.
    const float dl = (targetL - v.gainL) / static_cast<float>(kGainRampFrames);
    const float dr = (targetR - v.gainR) / static_cast<float>(kGainRampFrames);
    float gl = v.gainL, gr = v.gainR;
    double pos = v.position;
    bool ended = false;

    for (size_t i = 0; i < frames; ++i) {
        if (i < kGainRampFrames) {
            gl += dl;
            gr += dr;
        }
        // Position 10.25 reads frames 10 and 11 and mixes them 0.75 to 0.25. The checks at the
        // loop's end keep `pos` below the length, so i0 is always a real frame.
        const size_t i0 = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        size_t i1 = i0 + 1;
        if (i1 >= n) i1 = loop ? 0 : i0;  // a looping clip interpolates into its start
        if (stereo) {
            const float a = s[2 * i0], b = s[2 * i0 + 1];
            out[2 * i] += (a + (s[2 * i1] - a) * frac) * gl;
            out[2 * i + 1] += (b + (s[2 * i1 + 1] - b) * frac) * gr;
        } else {
            const float a = s[i0];
            const float m = a + (s[i1] - a) * frac;
            out[2 * i] += m * gl;
            out[2 * i + 1] += m * gr;
        }
        pos += step;
        if (pos >= nd) {
            if (loop) {
                pos = std::fmod(pos, nd);
            } else {
                // The rest of the buffer needs no filling: Mix cleared it, and other voices may
                // already have added to it.
                ended = true;
                break;
            }
        }
    }

    // The ramp is complete, so the exact targets replace the summed steps. Rounding could
    // otherwise leave a faded voice just off zero, and it would miss the silent path above.
    if (frames >= kGainRampFrames) {
        gl = targetL;
        gr = targetR;
    }
    v.gainL = gl;
    v.gainR = gr;
    if (ended) {
        v.state = VoiceState::Stopped;
        v.position = 0.0;
        v.gainPrimed = false;
    } else {
        v.position = pos;
    }
}

void Mixer::Mix(float* out, size_t frames) {
    if (!out || frames == 0) return;
    // Voices add to the buffer, so it must start at zero; this also gives silence when nothing
    // plays.
    std::memset(out, 0, frames * kChannels * sizeof(float));
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.inUse && v.state == VoiceState::Playing && v.clip) MixVoice(v, out, frames);
    // The master bus: headroom, then a stereo-linked peak limiter. The gain drops at once to what
    // holds the frame under the ceiling and glides back up, so loud overlaps duck instead of
    // clipping; the gain never rises above what the frame allows.
    const float release =
        1.0f - std::exp(-1.0f / (kLimiterReleaseSeconds * static_cast<float>(std::max(sampleRate_, 1))));
    // The limiter's gain carries over from buffer to buffer, so a release runs on smoothly across
    // the boundary.
    float g = limiterGain_;
    for (size_t f = 0; f < frames; ++f) {
        float& l = out[f * kChannels];
        float& r = out[f * kChannels + 1];
        l *= headroom_;
        r *= headroom_;
        // The louder side sets one gain for both, which keeps the stereo image still while the
        // limiter works.
        const float peak = std::max(std::abs(l), std::abs(r));
        const float allowed = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
        // Four full-scale voices in step sum to 4, or 2 after a headroom of 0.5, so the gain falls
        // to 0.5 on that very frame. On the way up it closes a small share of the gap per frame,
        // about 63% in kLimiterReleaseSeconds.
        g = allowed < g ? allowed : g + (allowed - g) * release;
        l *= g;
        r *= g;
    }
    limiterGain_ = g;
}

void Mixer::SetHeadroom(float gain) {
    if (!std::isfinite(gain)) {
        LogWarning("Mixer: a non-finite headroom is ignored");
        return;
    }
    std::lock_guard lock(mutex_);
    headroom_ = std::clamp(gain, 0.0f, 1.0f);
}

float Mixer::headroom() const {
    std::lock_guard lock(mutex_);
    return headroom_;
}

float Mixer::limiterGain() const {
    std::lock_guard lock(mutex_);
    return limiterGain_;
}

void Mixer::Advance(size_t frames) {
    if (frames == 0) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.inUse && v.state == VoiceState::Playing && v.clip) AdvanceVoice(v, frames);
}

}  // namespace platform
