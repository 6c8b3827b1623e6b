// AudioClip: a named, shared, immutable block of float samples (interleaved when stereo).
// Clips come from WAV content or from the synthesiser; voices and sources share them. A deferred
// clip knows its length at once and makes its samples on their first read (from any thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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
    // `make` must return `frames` frames; a shorter or longer result is padded or cut (logged).
    static std::shared_ptr<const AudioClip> CreateDeferred(std::string name, int channels, int sampleRate,
                                                           size_t frames,
                                                           std::function<std::vector<float>()> make);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Frames: one sample per channel.
    size_t frameCount() const { return frames_; }
    double length() const { return static_cast<double>(frameCount()) / sampleRate_; }
    const std::vector<float>& samples() const {
        if (make_) std::call_once(made_, [this] { Make(); });
        return samples_;
    }
    // Whether the samples exist yet (a deferred clip nobody read has none).
    bool samplesMade() const { return !make_ || madeFlag_; }
    // Sample of `channel` at `frame`; the caller keeps both in range.
    float Sample(size_t frame, int channel) const { return samples()[frame * channels_ + channel]; }

private:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);
    void Make() const;

    std::string name_;
    int channels_;
    int sampleRate_;
    size_t frames_ = 0;
    mutable std::vector<float> samples_;
    std::function<std::vector<float>()> make_;  // set for a deferred clip, never changed after
    mutable std::once_flag made_;
    mutable std::atomic<bool> madeFlag_{false};
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace platform
