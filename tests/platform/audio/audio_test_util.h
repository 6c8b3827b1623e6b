// Helpers for the audio tests: WAV images built byte by byte, simple clips, tone measuring.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace audiotest {

inline void PutU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    PutU16(b, v & 0xffff);
    PutU16(b, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

struct WavLayout {
    uint16_t tag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    uint16_t subTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    int blockAlignDelta = 0;
    std::vector<uint8_t> data;          // raw data chunk body
    std::vector<uint8_t> chunksBefore;  // extra whole chunks placed before fmt
    bool includeFmt = true;
    bool includeData = true;
};

inline void PutChunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& body) {
    PutTag(b, tag);
    PutU32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

inline std::vector<uint8_t> BuildWav(const WavLayout& s) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutU32(out, 0);  // patched below
    PutTag(out, "WAVE");
    out.insert(out.end(), s.chunksBefore.begin(), s.chunksBefore.end());
    if (s.includeFmt) {
        std::vector<uint8_t> fmt;
        PutU16(fmt, s.tag);
        PutU16(fmt, s.channels);
        PutU32(fmt, s.rate);
        const uint32_t align = static_cast<uint32_t>(s.channels * s.bits / 8 + s.blockAlignDelta);
        PutU32(fmt, s.rate * align);
        PutU16(fmt, align);
        PutU16(fmt, s.bits);
        if (s.tag == 0xFFFE) {
            PutU16(fmt, 22);
            PutU16(fmt, s.bits);
            PutU32(fmt, s.channels == 2 ? 3 : 4);
            PutU16(fmt, s.subTag);
            static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            fmt.insert(fmt.end(), kGuidTail, kGuidTail + 14);
        }
        PutChunk(out, "fmt ", fmt);
    }
    if (s.includeData) PutChunk(out, "data", s.data);
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);  // little-endian hosts only, as the game targets
    return out;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& v) {
    std::vector<uint8_t> b;
    for (int16_t x : v) PutU16(b, static_cast<uint16_t>(x));
    return b;
}
inline std::vector<uint8_t> Float32(const std::vector<float>& v) {
    std::vector<uint8_t> b;
    for (float x : v) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        PutU32(b, bits);
    }
    return b;
}

// A mono clip holding one value throughout: its mixed level is easy to predict.
inline platform::ClipPtr Constant(float value, size_t frames, int rate = 48000, const char* name = "dc") {
    return platform::AudioClip::Create(name, 1, rate, std::vector<float>(frames, value));
}
// A mono clip whose frame i holds i / frames: resampling shows up as the slope.
inline platform::ClipPtr Ramp(size_t frames, int rate = 48000) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i) / static_cast<float>(frames);
    return platform::AudioClip::Create("ramp", 1, rate, std::move(s));
}

// Power of one frequency in a signal (Goertzel), normalised by length.
inline double ToneLevel(const std::vector<float>& x, double hz, double rate) {
    const double w = 2.0 * 3.141592653589793 * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double p = s1 * s1 + s2 * s2 - c * s1 * s2;
    return p / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

}  // namespace audiotest
