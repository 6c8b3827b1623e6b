// AudioSystem: the engine's audio, one per engine. Owns the mixer, the device (null until
// the app hands it a real one) and the clip library; each frame it advances the device by the
// real frame time and copies every playing source's settings and position, and the active
// listener's pose, into the mixer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"

namespace platform {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
public:
    // Runs after the other systems so that nodes have reached their final pose for the frame.
    static constexpr int kOrder = 1000;

    AudioSystem();
    ~AudioSystem() override;

    // The current engine's audio system (made on first use); null without an engine.
    static AudioSystem* Current();

    // Switches output to `device`. When it cannot open, the null device takes over (logged)
    // and the call returns false.
    bool UseDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *device_; }
    Mixer& mixer() { return mixer_; }
    ClipLibrary& clips() { return clips_; }

    // A clip by name: the library first, then the synthesiser (made once, then kept).
    ClipPtr FindClip(std::string_view name);
    // Loads the WAV files of a content folder into the library (see ClipLibrary::LoadDirectory).
    size_t LoadClips(const std::string& dir) { return clips_.LoadDirectory(dir); }

    // The global listener volume, 0..1.
    void SetListenerVolume(float volume) { mixer_.SetMasterVolume(volume); }
    float listenerVolume() const { return mixer_.masterVolume(); }
    // The listener whose pose the mixer uses: the one enabled last. Null when there is none.
    AudioListener* activeListener() const;
    size_t sourceCount() const { return sources_.size(); }

    int order() const override { return kOrder; }
    void OnFrameBegin(float realDelta) override;
    void OnAfterLateUpdate() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void AddSource(AudioSource* s);
    void RemoveSource(AudioSource* s);
    void AddListener(AudioListener* l);
    void RemoveListener(AudioListener* l);
    void SyncListener();
    bool ListenerPoseNow(ListenerPose& pose) const;  // false without an active listener

    // The device is declared after the mixer so it closes (and stops calling Mix) first.
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    ClipLibrary clips_;
    std::vector<AudioSource*> sources_;         // sources holding a voice
    std::vector<AudioListener*> listeners_;     // enabled, oldest first
    std::vector<Mixer::ParamsChange> changes_;  // the frame's changed source settings
};

}  // namespace platform
