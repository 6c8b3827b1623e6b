// Reads RIFF/WAVE files: PCM 8-bit (unsigned), PCM 16-bit and IEEE float 32-bit, mono or
// stereo, plain or WAVE_FORMAT_EXTENSIBLE. Anything else fails with a message, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/audio_clip.h"

namespace platform {

struct WavResult {
    ClipPtr clip;       // null on failure
    std::string error;  // why it failed (names the clip or file)
    explicit operator bool() const { return clip != nullptr; }
};

// Decodes a WAV image held in memory into a clip called `name`.
WavResult DecodeWav(std::span<const uint8_t> bytes, const std::string& name);
// Reads and decodes a file; the clip is named `name`.
WavResult LoadWavFile(const std::string& path, const std::string& name);

}  // namespace platform
