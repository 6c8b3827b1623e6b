// AudioClip: a named, shared, immutable block of float samples (interleaved when stereo).
// Clips come from WAV content or from the synthesiser; voices and sources share them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
public:
    static constexpr int kMaxChannels = 2;
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 384000;

    // Null (with a logged error) when the format is out of range or the samples do not fill
    // whole frames. Non-finite samples are replaced by silence.
    static std::shared_ptr<const AudioClip> Create(std::string name, int channels, int sampleRate,
                                                   std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Frames: one sample per channel.
    size_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
    double length() const { return static_cast<double>(frameCount()) / sampleRate_; }
    const std::vector<float>& samples() const { return samples_; }
    // Sample of `channel` at `frame`; the caller keeps both in range.
    float Sample(size_t frame, int channel) const { return samples_[frame * channels_ + channel]; }

private:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

    std::string name_;
    int channels_;
    int sampleRate_;
    std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace platform
