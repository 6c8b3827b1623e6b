#include "platform/audio/audio_clip.h"

#include <cmath>

#include "platform/core/log.h"

namespace platform {

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}

ClipPtr AudioClip::Create(std::string name, int channels, int sampleRate, std::vector<float> samples) {
    if (channels < 1 || channels > kMaxChannels) {
        LogError("AudioClip '" + name + "': " + std::to_string(channels) + " channels (1 or 2 supported)");
        return nullptr;
    }
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        LogError("AudioClip '" + name + "': sample rate " + std::to_string(sampleRate) + " Hz out of range");
        return nullptr;
    }
    if (samples.empty() || samples.size() % static_cast<size_t>(channels) != 0) {
        LogError("AudioClip '" + name + "': " + std::to_string(samples.size()) +
                 " samples do not make whole " + std::to_string(channels) + "-channel frames");
        return nullptr;
    }
    // A NaN would poison the whole mix bus; a broken file plays as a gap instead.
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.0f;
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), channels, sampleRate, std::move(samples)));
}

}  // namespace platform
