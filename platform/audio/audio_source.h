// AudioSource: plays one clip from its node. Content sets the fields; game code calls Play,
// Pause, UnPause and Stop. Changes to the fields reach a playing sound within the frame.
// Disabling, deactivating or destroying the source stops it.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/component.h"

namespace platform {

class AudioSystem;

class AudioSource : public Component {
public:
    std::string clip;     // clip name (the library's or a synthesised one)
    float volume = 1.0f;  // 0..1
    bool mute = false;    // silent, but keeps playing
    bool loop = false;
    float pitch = 1.0f;          // speed and pitch, 0..4
    float spatialBlend = 0.0f;   // 0 plain 2D .. 1 placed at the node and heard from the listener
    float panStereo = 0.0f;      // -1 left .. 1 right (the 2D part)
    float minDistance = 1.0f;    // full volume up to here
    float maxDistance = 500.0f;  // attenuation stops here
    bool playOnEnable = true;    // start playing whenever the source is enabled

    ~AudioSource() override;

    // From the start of the clip. Warns and does nothing when disabled or without a clip.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const;
    bool isPaused() const;
    // Position in the clip, in seconds.
    double time() const;
    // The clip being played (or last played); null before the first Play.
    ClipPtr playingClip() const { return clip_; }
    // The mixer's voice this source plays through; none until the first Play, and after a stop by
    // disabling.
    VoiceId voice() const { return voice_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    // Copies the fields into the voice; a new clip name stops the sound, as the mixer does. With
    // `batch`, changed fields are added to it for the caller to hand the mixer, instead of sent.
    void Sync(std::vector<Mixer::ParamsChange>* batch = nullptr);
    // Sync of each source, their changes added to `batch` (the frame's walk in one loop).
    static void SyncAll(const std::vector<AudioSource*>& sources, std::vector<Mixer::ParamsChange>& batch);
    void Send(Mixer& m, std::vector<Mixer::ParamsChange>* batch = nullptr);  // the fields, when they changed
    void NewClip(Mixer& m);
    void ReleaseVoice();

    AudioSystem* system_ = nullptr;  // set while a voice is held
    VoiceId voice_;
    ClipPtr clip_;
    std::string clipName_;  // the name `clip_` was found under
    // What the voice was last given: a source that did not change costs no mixer lock a frame.
    VoiceParams sent_;
    bool sentValid_ = false;
};

}  // namespace platform
