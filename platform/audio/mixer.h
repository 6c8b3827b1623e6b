// Mixer: a set of voices, each playing one clip with its own volume, mute, loop, pitch
// (by resampling), stereo pan and a blend toward 3D placement relative to one listener,
// summed into interleaved stereo float frames under a master (listener) volume. The master bus
// leaves headroom and ends in a peak limiter, so however many voices sound together no sample
// leaves full scale.
//
// The game thread issues commands; an audio device may call Mix from its own thread. One
// small mutex guards the voices; the game thread never holds it for more than a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/math/math.h"

namespace platform {

// A voice handle. Generation 0 never names a voice, so a default id is "none".
struct VoiceId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

enum class VoiceState { Stopped, Playing, Paused };

// What a voice plays like. Out-of-range values are clamped; non-finite ones are refused.
struct VoiceParams {
    float volume = 1.0f;  // 0..1
    bool mute = false;    // silent but still advancing
    bool loop = false;
    float pitch = 1.0f;          // playback speed and pitch, 0..Mixer::kMaxPitch
    float pan = 0.0f;            // -1 left .. 1 right, for the 2D part
    float spatialBlend = 0.0f;   // 0 plain 2D .. 1 fully placed at `position`
    Vec3 position{0.0f};         // world position for the 3D part
    float minDistance = 1.0f;    // full volume up to here
    float maxDistance = 500.0f;  // attenuation stops falling here
};

// Where the listener is and which way its right ear points.
struct ListenerPose {
    Vec3 position{0.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
};

class Mixer {
public:
    static constexpr int kChannels = 2;
    static constexpr int kDefaultSampleRate = 48000;
    static constexpr float kMaxPitch = 4.0f;
    static constexpr size_t kMaxVoices = 256;
    // How far a source fully to one side pans: the far ear still hears some of it.
    static constexpr float kSpatialPanWidth = 0.6f;
    // Volume changes glide over this many frames instead of stepping (no zipper clicks).
    static constexpr size_t kGainRampFrames = 128;
    // The master bus: the sum is scaled by the headroom, then held under the limiter's ceiling
    // (instant attack, a smooth release back to unity).
    static constexpr float kDefaultHeadroom = 0.5f;
    static constexpr float kLimiterCeiling = 1.0f;
    static constexpr float kLimiterReleaseSeconds = 0.08f;

    explicit Mixer(int sampleRate = kDefaultSampleRate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int sampleRate() const;
    // The device decides its rate when it opens; voices keep their clip positions.
    void SetSampleRate(int sampleRate);

    // A new stopped voice without a clip; invalid (logged) when every voice is in use.
    VoiceId CreateVoice();
    // Stops and frees the voice; its id stops naming anything.
    void ReleaseVoice(VoiceId id);
    bool IsValid(VoiceId id) const;
    size_t voiceCount() const;
    size_t playingCount() const;

    // Changing the clip stops the voice.
    void SetClip(VoiceId id, ClipPtr clip);
    ClipPtr clip(VoiceId id) const;
    void SetParams(VoiceId id, const VoiceParams& params);
    // Several voices' settings under one lock (a frame's changed sources), each taken as
    // SetParams takes it, in order; with `listener`, the listener's pose first, as SetListener
    // takes it. A change may name the fields it changes (`fields`, of ParamField): the others
    // must hold what the voice was last handed for them, finite, and are not taken again.
    enum ParamField : unsigned {
        kVolumeField = 1u << 0,
        kPitchField = 1u << 1,
        kPanField = 1u << 2,
        kSpatialBlendField = 1u << 3,
        kDistanceFields = 1u << 4,  // minDistance and maxDistance: the one bounds the other
        kPositionField = 1u << 5,
        kAllFields = (1u << 6) - 1,  // mute and loop are always taken
    };
    struct ParamsChange {
        VoiceId id;
        VoiceParams params;
        unsigned fields = kAllFields;
    };
    void SetParams(const std::vector<ParamsChange>& changes, const ListenerPose* listener = nullptr);
    VoiceParams params(VoiceId id) const;

    // From the start of the clip (also when paused or already playing).
    void Play(VoiceId id);
    void Pause(VoiceId id);   // keeps the position
    void Resume(VoiceId id);  // continues a paused voice; nothing otherwise
    void Stop(VoiceId id);    // back to the start
    VoiceState state(VoiceId id) const;
    bool IsPlaying(VoiceId id) const { return state(id) == VoiceState::Playing; }
    // Position in the clip, in seconds of the clip's own time.
    double playbackSeconds(VoiceId id) const;

    void SetListener(const ListenerPose& pose);
    ListenerPose listener() const;
    // The global listener volume, 0..1.
    void SetMasterVolume(float volume);
    float masterVolume() const;
    // The master bus's headroom gain, 0..1 (1: the sum as it is, still limited).
    void SetHeadroom(float gain);
    float headroom() const;
    // The limiter's gain now: 1 while nothing is held down.
    float limiterGain() const;

    // Renders `frames` interleaved stereo frames into `out` (overwritten) and advances voices.
    void Mix(float* out, size_t frames);
    // Advances voices by `frames` as Mix would, without rendering (the headless device).
    void Advance(size_t frames);

private:
    struct Voice {
        uint32_t generation = 1;
        bool inUse = false;
        VoiceState state = VoiceState::Stopped;
        ClipPtr clip;
        VoiceParams params;
        double position = 0.0;  // in clip frames
        float gainL = 0.0f, gainR = 0.0f;
        bool gainPrimed = false;  // false: jump to the target gains instead of ramping
        // The clip's length and clip frames per output frame, worked out when the clip, the pitch
        // or the output rate changes instead of each frame (see Retime).
        double clipFrames = 0.0;
        double step = 0.0;
    };

    Voice* Lookup(VoiceId id, const char* what);
    const Voice* Lookup(VoiceId id) const;
    void TargetGains(const Voice& v, float& left, float& right) const;
    void MixVoice(Voice& v, float* out, size_t frames);
    void AdvanceVoice(Voice& v, size_t frames) const;
    void Retime(Voice& v) const;  // with the lock held

    void ApplyParams(VoiceId id, const VoiceParams& in, unsigned fields);  // with the lock held
    void ApplyListener(const ListenerPose& pose);                          // with the lock held
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<uint32_t> freeList_;
    int sampleRate_;
    ListenerPose listener_;
    float masterVolume_ = 1.0f;
    float headroom_ = kDefaultHeadroom;
    float limiterGain_ = 1.0f;
};

}  // namespace platform
