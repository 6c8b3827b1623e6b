/*
 * Builds audio clips either from finished samples or from a maker function that runs on the first
 * read. Both factories check the format before constructing and return null after logging a
 * refusal. Either way the samples lose their non-finite values before a reader gets them.
 */
#include "platform/audio/audio_clip.h"

#include <cmath>

#include "platform/core/log.h"

namespace platform {

// Divides by channels, so the factories must have refused 0 first. frames_ is declared before
// samples_, so the size is read before the vector is moved away.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      sampleRate_(sampleRate),
      frames_(samples.size() / static_cast<size_t>(channels)),
      samples_(std::move(samples)) {}

namespace {

bool FormatOk(const std::string& name, int channels, int sampleRate) {
    if (channels < 1 || channels > AudioClip::kMaxChannels) {
        LogError("AudioClip '" + name + "': " + std::to_string(channels) + " channels (1 or 2 supported)");
        return false;
    }
    if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
        LogError("AudioClip '" + name + "': sample rate " + std::to_string(sampleRate) + " Hz out of range");
        return false;
    }
    return true;
}

// A NaN would poison the whole mix bus; a broken file plays as a gap instead.
void Silence(std::vector<float>& samples) {
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.0f;
}

}  // namespace

ClipPtr AudioClip::Create(std::string name, int channels, int sampleRate, std::vector<float> samples) {
    if (!FormatOk(name, channels, sampleRate)) return nullptr;
    // Seven stereo samples leave 7 % 2 = 1 over and are refused.
    if (samples.empty() || samples.size() % static_cast<size_t>(channels) != 0) {
        LogError("AudioClip '" + name + "': " + std::to_string(samples.size()) +
                 " samples do not make whole " + std::to_string(channels) + "-channel frames");
        return nullptr;
    }
    Silence(samples);
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), channels, sampleRate, std::move(samples)));
}

ClipPtr AudioClip::CreateDeferred(std::string name, int channels, int sampleRate, size_t frames,
                                  std::function<std::vector<float>()> make) {
    if (!FormatOk(name, channels, sampleRate)) return nullptr;
    if (frames == 0 || !make) {
        LogError("AudioClip '" + name + "': a deferred clip needs frames and a maker");
        return nullptr;
    }
    auto* clip = new AudioClip(std::move(name), channels, sampleRate, {});
    // The constructor counted 0 frames from the empty vector; the promised length replaces it
    // before the clip is shared as const.
    clip->frames_ = frames;
    clip->make_ = std::move(make);
    return std::shared_ptr<const AudioClip>(clip);
}

// Runs under call_once from samples(), so concurrent first readers wait for one result.
void AudioClip::Make() const {
    std::vector<float> s = make_();
    const size_t want = frames_ * static_cast<size_t>(channels_);
    if (s.size() != want) {
        LogError("AudioClip '" + name_ + "': made " + std::to_string(s.size()) + " samples, expected " +
                 std::to_string(want));
        // For 100 stereo frames want is 200: 190 samples gain 10 zeros, 210 lose their last 10.
        s.resize(want, 0.0f);
    }
    Silence(s);
    samples_ = std::move(s);
    // Set last, so samplesMade() turns true only once samples_ is filled.
    madeFlag_ = true;
}

}  // namespace platform
