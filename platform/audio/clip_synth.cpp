#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/clip_library.h"
#include "platform/core/log.h"

namespace platform {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = kSynthSampleRate;

// Small deterministic noise source; std distributions differ between library versions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;  // [-1, 1)
    }

private:
    uint32_t state_;
};

size_t Frames(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}

void Normalise(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0.0f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

// Linear fade in and out over `fade` frames (stops one-shots from clicking).
void Fade(std::vector<float>& s, size_t fade) {
    fade = std::min(fade, s.size() / 2);
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// A few harmonics of the firing frequency with a slower rumble on top, all of them whole
// cycles within the clip so the loop point is invisible.
std::vector<float> Engine(size_t n) {
    std::vector<float> s(n);
    static constexpr double kHarmonics[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12, 0.08, 0.05};
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (size_t h = 0; h < std::size(kHarmonics); ++h)
            v += kHarmonics[h] * std::sin(kTwoPi * kEngineNoteHz * static_cast<double>(h + 1) * t + 0.7 * h);
        const double rumble = 0.8 + 0.2 * std::sin(kTwoPi * 20.0 * t);
        s[i] = static_cast<float>(v * rumble);
    }
    Normalise(s, 0.7f);
    return s;
}

// Band-limited hiss with a wavering squeal; the noise tail is cross-faded into the head so
// the loop has no seam.
std::vector<float> Skid(size_t n) {
    const size_t xfade = Frames(0.05);
    Noise noise(0x5eed1u);
    std::vector<float> raw(n + xfade);
    float lp = 0.0f, hp = 0.0f, prev = 0.0f;
    for (size_t i = 0; i < raw.size(); ++i) {
        const float x = noise.Next();
        lp += 0.35f * (x - lp);        // low-pass around 3 kHz
        hp = 0.9f * (hp + lp - prev);  // high-pass around 750 Hz
        prev = lp;
        raw[i] = hp;
    }
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float v = raw[i];
        if (i < xfade) {
            const float g = static_cast<float>(i) / static_cast<float>(xfade);
            v = raw[i] * g + raw[n + i] * (1.0f - g);
        }
        s[i] = v;
    }
    // 1100 Hz squeal with 6 Hz vibrato: its phase over one second is a whole number of cycles.
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 1100.0 + 60.0 * std::sin(kTwoPi * 6.0 * t);
        s[i] += static_cast<float>(0.6 * std::sin(phase));
        phase += kTwoPi * f / kRate;
    }
    Normalise(s, 0.5f);
    return s;
}

std::vector<float> Click(size_t n) {
    Noise noise(0xc11cu);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::exp(-t * 250.0);
        s[i] = static_cast<float>(env * (std::sin(kTwoPi * 2500.0 * t) + 0.3 * noise.Next()));
    }
    Fade(s, Frames(0.001));
    Normalise(s, 0.6f);
    return s;
}

// Noise through a low-pass that opens and closes, under a rise-and-fall envelope.
std::vector<float> Whoosh(size_t n) {
    Noise noise(0x3005u);
    std::vector<float> s(n);
    float lp = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double bell = std::sin(3.141592653589793 * u);
        const float cutoff = static_cast<float>(0.02 + 0.25 * bell);
        lp += cutoff * (noise.Next() - lp);
        s[i] = static_cast<float>(lp * bell * bell);
    }
    Normalise(s, 0.6f);
    return s;
}

std::vector<float> Beep(size_t n, double hz) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<float>(std::sin(kTwoPi * hz * static_cast<double>(i) / kRate));
    Fade(s, Frames(0.005));
    Normalise(s, 0.5f);
    return s;
}

double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Four bars at 120 beats per minute (8 s, stereo): a kick on the beat, bass roots, an
// eighth-note arpeggio swinging between the sides, and a hi-hat on the off-beats. Every note
// dies before its slot ends, so the loop restarts cleanly.
constexpr double kBeat = 0.5;
constexpr int kBars = 4;

std::vector<float> MusicLoop(size_t n) {
    std::vector<float> s(n * 2, 0.0f);
    // A minor, F, C, G: root and the chord tones of each bar (MIDI note numbers).
    static constexpr int kChords[kBars][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    Noise noise(0x4d55u);

    // Each note gets a short release so cutting it at its length does not click.
    const size_t release = Frames(0.01);
    auto add = [&](size_t start, size_t len, float left, float right, auto&& voice) {
        for (size_t i = 0; i < len && start + i < n; ++i) {
            const float tail =
                i + release > len ? static_cast<float>(len - i) / static_cast<float>(release) : 1.0f;
            const float v = voice(static_cast<double>(i) / kRate) * tail;
            s[(start + i) * 2] += v * left;
            s[(start + i) * 2 + 1] += v * right;
        }
    };

    for (int bar = 0; bar < kBars; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            const size_t at = Frames((bar * 4 + beat) * kBeat);
            // Kick: a falling sine thump.
            add(at, Frames(0.25), 0.9f, 0.9f, [](double t) {
                const double f = 50.0 + 90.0 * std::exp(-t * 30.0);
                return static_cast<float>(std::exp(-t * 14.0) * std::sin(kTwoPi * f * t));
            });
            // Bass: the chord root two octaves down, a soft triangle.
            const double bassHz = NoteHz(kChords[bar][0] - 24);
            add(at, Frames(0.45), 0.6f, 0.6f, [bassHz](double t) {
                const double ph = std::fmod(bassHz * t, 1.0);
                const double tri = 4.0 * std::abs(ph - 0.5) - 1.0;
                return static_cast<float>(tri * std::exp(-t * 4.0) * std::min(1.0, t * 400.0));
            });
            // Hi-hat on the off-beat.
            add(at + Frames(kBeat / 2), Frames(0.05), 0.25f, 0.3f,
                [&noise](double t) { return static_cast<float>(noise.Next() * std::exp(-t * 90.0)); });
        }
        // Arpeggio: eighth notes up and down the chord, alternating sides.
        static constexpr int kPattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int step = 0; step < 8; ++step) {
            const size_t at = Frames((bar * 4 + step * 0.5) * kBeat);
            const double hz = NoteHz(kChords[bar][kPattern[step]] + 12);
            const float left = step % 2 ? 0.25f : 0.45f;
            const float right = step % 2 ? 0.45f : 0.25f;
            add(at, Frames(0.22), left, right, [hz](double t) {
                const double w = std::sin(kTwoPi * hz * t) + std::sin(kTwoPi * 3 * hz * t) / 3.0 +
                                 std::sin(kTwoPi * 5 * hz * t) / 5.0;
                return static_cast<float>(w * std::exp(-t * 12.0) * std::min(1.0, t * 400.0));
            });
        }
    }
    Normalise(s, 0.8f);
    return s;
}

struct Recipe {
    const char* name;
    int channels;
    double seconds;
    std::vector<float> (*make)(size_t frames);
};

const Recipe kRecipes[] = {
    {"engine", 1, 0.5, Engine},  // 50 periods of 100 Hz, 10 of the 20 Hz rumble
    {"skid", 1, 1.0, Skid},
    {"click", 1, 0.025, Click},
    {"whoosh", 1, 0.7, Whoosh},
    {"beep", 1, 0.15, [](size_t n) { return Beep(n, 880.0); }},
    {"beep_high", 1, 0.15, [](size_t n) { return Beep(n, 1760.0); }},
    {"music_loop", 2, kBeat * 4 * kBars, MusicLoop},
};

ClipPtr Make(const Recipe& r, ClipSamples when) {
    const size_t n = Frames(r.seconds);
    if (when == ClipSamples::OnFirstRead)
        return AudioClip::CreateDeferred(r.name, r.channels, kSynthSampleRate, n,
                                         [&r, n] { return r.make(n); });
    return AudioClip::Create(r.name, r.channels, kSynthSampleRate, r.make(n));
}

}  // namespace

const std::vector<std::string>& SynthesisedClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Recipe& r : kRecipes) v.emplace_back(r.name);
        return v;
    }();
    return names;
}

ClipPtr SynthesiseClip(std::string_view name, ClipSamples when) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return Make(r, when);
    LogWarning("No synthesised clip named '" + std::string(name) + "'");
    return nullptr;
}

void RegisterSynthesisedClips(ClipLibrary& library, ClipSamples when) {
    for (const Recipe& r : kRecipes) library.Add(Make(r, when));
}

}  // namespace platform
