// NullAudioDevice: no sound card. Each Update advances the mixer's voices by the frame time,
// carrying fractions of a sample frame over to the next frame.
#pragma once

#include <cstdint>

#include "platform/audio/audio_device.h"

namespace platform {

class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(int sampleRate = Mixer::kDefaultSampleRate);
    ~NullAudioDevice() override { Close(); }

    bool Open(Mixer& mixer) override;
    void Close() override { mixer_ = nullptr; }
    bool isOpen() const override { return mixer_ != nullptr; }
    void Update(double realSeconds) override;
    bool readsSamples() const override { return false; }
    int sampleRate() const override { return sampleRate_; }
    const char* name() const override { return "null"; }

    // Sample frames advanced since the device opened.
    uint64_t framesAdvanced() const { return framesAdvanced_; }

private:
    Mixer* mixer_ = nullptr;
    int sampleRate_;
    double carry_ = 0.0;  // fraction of a frame not yet advanced
    uint64_t framesAdvanced_ = 0;
};

}  // namespace platform
