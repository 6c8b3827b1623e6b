// SdlAudioDevice: the sound card through SDL2. SDL's audio thread calls back into the mixer
// for every buffer; the game thread only sends the mixer commands.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio/audio_device.h"

namespace platform {

class SdlAudioDevice : public AudioDevice {
public:
    // `bufferFrames` is the callback size (a power of two; 512 at 48 kHz is about 10 ms).
    explicit SdlAudioDevice(int sampleRate = Mixer::kDefaultSampleRate, int bufferFrames = 512);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Open(Mixer& mixer) override;
    void Close() override;
    bool isOpen() const override { return device_ != 0; }
    int sampleRate() const override { return sampleRate_; }
    const char* name() const override { return "sdl"; }

    // Buffers SDL has pulled since the device opened (read from any thread).
    uint64_t buffersMixed() const { return buffersMixed_.load(std::memory_order_relaxed); }

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    Mixer* mixer_ = nullptr;
    uint32_t device_ = 0;  // SDL_AudioDeviceID
    int sampleRate_;
    int bufferFrames_;
    bool subsystemUp_ = false;
    std::atomic<uint64_t> buffersMixed_{0};
};

}  // namespace platform
