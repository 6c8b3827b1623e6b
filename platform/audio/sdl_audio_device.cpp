/*
 * Plays a mixer through an SDL audio device. Open starts SDL's audio subsystem, opens the device
 * and unpauses it; from then on SDL's thread runs Callback, which has the mixer fill each buffer.
 * Close undoes these steps in reverse. The mixer must outlive the open device, because the
 * callback uses it through a plain pointer.
 */
#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>

#include <string>

#include "platform/core/log.h"

namespace platform {

SdlAudioDevice::SdlAudioDevice(int sampleRate, int bufferFrames)
    : sampleRate_(sampleRate), bufferFrames_(bufferFrames) {
    if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
        LogWarning("SdlAudioDevice: sample rate " + std::to_string(sampleRate) + " Hz refused");
        sampleRate_ = Mixer::kDefaultSampleRate;
    }
    // A power of two shares no bits with the number below it: 512 & 511 is 0, while 768 & 767 is
    // 512 and is refused.
    if (bufferFrames < 64 || bufferFrames > 8192 || (bufferFrames & (bufferFrames - 1)) != 0) {
        LogWarning("SdlAudioDevice: buffer of " + std::to_string(bufferFrames) + " frames refused");
        bufferFrames_ = 512;
    }
}

SdlAudioDevice::~SdlAudioDevice() {
    Close();
}

bool SdlAudioDevice::Open(Mixer& mixer) {
    if (isOpen()) Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("SdlAudioDevice: audio init failed: ") + SDL_GetError());
        return false;
    }
    subsystemUp_ = true;

    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = static_cast<Uint16>(bufferFrames_);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    mixer_ = &mixer;
    // No allowed changes: SDL converts to whatever the hardware wants, so the mixer always
    // renders float stereo at the rate it was told.
    SDL_AudioSpec have{};
    // SDL opens a device paused, so the rate and the counter below are set before the first
    // callback can run.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        LogWarning(std::string("SdlAudioDevice: cannot open the audio device: ") + SDL_GetError());
        mixer_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
        return false;
    }
    mixer.SetSampleRate(sampleRate_);
    // Relaxed order is enough, since the counter guards no other data.
    buffersMixed_.store(0, std::memory_order_relaxed);
    Log(std::string("Audio: ") + SDL_GetCurrentAudioDriver() + " at " + std::to_string(sampleRate_) +
        " Hz, " + std::to_string(have.samples) + " frames per buffer");
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (device_ != 0) {
        // Returns only once the callback has finished, so the mixer is free to go after this.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    mixer_ = nullptr;
    // SDL counts subsystem starts, so the flag makes sure each successful start is matched by one
    // quit, even if Close runs twice.
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    // A stereo float frame takes 8 bytes, so 4096 bytes are 512 frames.
    const size_t frames = static_cast<size_t>(bytes) / (sizeof(float) * Mixer::kChannels);
    if (device->mixer_)
        device->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
    else
        SDL_memset(stream, 0, static_cast<size_t>(bytes));
    device->buffersMixed_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace platform
