/*
 * Drives a mixer from elapsed time alone. Open binds the device to a mixer and sets its rate; each
 * Update then turns seconds into whole output frames for Mixer::Advance.
 */
#include "platform/audio/null_audio_device.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace platform {

NullAudioDevice::NullAudioDevice(int sampleRate) : sampleRate_(sampleRate) {
    if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
        LogWarning("NullAudioDevice: sample rate " + std::to_string(sampleRate) + " Hz refused, using " +
                   std::to_string(Mixer::kDefaultSampleRate));
        sampleRate_ = Mixer::kDefaultSampleRate;
    }
}

bool NullAudioDevice::Open(Mixer& mixer) {
    mixer.SetSampleRate(sampleRate_);
    mixer_ = &mixer;
    carry_ = 0.0;
    framesAdvanced_ = 0;
    return true;
}

void NullAudioDevice::Update(double realSeconds) {
    if (!mixer_) return;
    if (!std::isfinite(realSeconds) || realSeconds < 0.0) {
        LogWarning("NullAudioDevice: frame time " + std::to_string(realSeconds) + " ignored");
        return;
    }
    // At 48000 Hz, 0.0167 seconds is 801.6 frames: 801 are advanced and 0.6 is carried, so the
    // next equal step comes to 802.2 and timing does not drift.
    const double exact = realSeconds * sampleRate_ + carry_;
    const double whole = std::floor(exact);
    carry_ = exact - whole;
    const auto frames = static_cast<uint64_t>(whole);
    mixer_->Advance(static_cast<size_t>(frames));
    framesAdvanced_ += frames;
}

}  // namespace platform
