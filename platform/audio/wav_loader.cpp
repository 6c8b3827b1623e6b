/*
 * Turns WAV bytes into an AudioClip of float samples. LoadWavFile reads a file into memory and
 * passes it to DecodeWav, which walks the chunks to find the format and the sample data, checks
 * the format, and only then converts. Both report failure as a null clip with a message that names
 * the sound.
 */
#include "platform/audio/wav_loader.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace platform {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Files larger than this are not sound effects or music loops we ship; refuse rather than
// try to allocate whatever a corrupt header claims.
constexpr size_t kMaxFileBytes = 256u * 1024u * 1024u;

// WAV numbers are little-endian; putting them together byte by byte works on any host and at any
// alignment.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before its shift, as a high byte shifted by 24 would not fit in a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// The one shape of a decoding failure: no clip, and a reason headed by the sound's name.
WavResult Fail(const std::string& name, const std::string& why) {
    return {nullptr, "WAV '" + name + "': " + why};
}

}  // namespace

WavResult DecodeWav(std::span<const uint8_t> bytes, const std::string& name) {
    if (bytes.size() > kMaxFileBytes) return Fail(name, "file too large");
    if (bytes.size() < 12) return Fail(name, "too short for a RIFF header");
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0) return Fail(name, "not a RIFF file");
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return Fail(name, "RIFF file is not WAVE");

    // Empty until a fmt chunk has been read, which tells a missing chunk from one full of zeros.
    std::optional<Format> fmt;
    std::span<const uint8_t> data;
    bool haveData = false;

    // Walk the chunks; the RIFF size is often wrong in the wild, so trust the file length.
    size_t at = 12;
    // Needs room for a whole chunk header. Padding can put `at` one past the end, and this test
    // ends the walk then too.
    while (at + 8 <= bytes.size()) {
        const uint8_t* head = bytes.data() + at;
        const uint32_t size = ReadU32(head + 4);
        const size_t bodyAt = at + 8;
        // The loop condition keeps bodyAt within the file, so the subtraction cannot wrap; adding
        // `size` to an offset instead could overflow where size_t is 32 bits.
        if (size > bytes.size() - bodyAt) {
            return Fail(name, "chunk '" + std::string(reinterpret_cast<const char*>(head), 4) +
                                  "' declares " + std::to_string(size) + " bytes but only " +
                                  std::to_string(bytes.size() - bodyAt) + " remain");
        }
        const uint8_t* body = bytes.data() + bodyAt;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The fields read below reach to byte 16 of the body.
            if (size < 16) return Fail(name, "fmt chunk too short (" + std::to_string(size) + " bytes)");
            Format f;
            f.tag = ReadU16(body);
            f.channels = ReadU16(body + 2);
            f.sampleRate = ReadU32(body + 4);
            f.blockAlign = ReadU16(body + 12);
            f.bitsPerSample = ReadU16(body + 14);
            if (f.tag == kFormatExtensible) {
                // cbSize(2) validBits(2) channelMask(4) then the sub-format GUID, whose first two
                // bytes carry the real format tag.
                if (size < 40) return Fail(name, "extensible fmt chunk too short");
                f.tag = ReadU16(body + 24);
            }
            fmt = f;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Only a view into the caller's bytes; nothing is copied until the samples are
            // converted.
            data = bytes.subspan(bodyAt, size);
            haveData = true;
        }
        // Chunks are padded to an even length.
        at = bodyAt + size + (size & 1u);
        // The two chunks may come in either order, and whatever follows the second is not read.
        if (fmt && haveData) break;
    }

    if (!fmt) return Fail(name, "no fmt chunk");
    if (!haveData) return Fail(name, "no data chunk");
    const Format& f = *fmt;
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return Fail(name, "unsupported format tag " + std::to_string(f.tag) + " (PCM or IEEE float only)");
    if (f.channels < 1 || f.channels > AudioClip::kMaxChannels)
        return Fail(name, std::to_string(f.channels) + " channels (mono or stereo only)");
    if (f.sampleRate < static_cast<uint32_t>(AudioClip::kMinSampleRate) ||
        f.sampleRate > static_cast<uint32_t>(AudioClip::kMaxSampleRate))
        return Fail(name, "sample rate " + std::to_string(f.sampleRate) + " Hz out of range");
    const bool pcm8 = f.tag == kFormatPcm && f.bitsPerSample == 8;
    const bool pcm16 = f.tag == kFormatPcm && f.bitsPerSample == 16;
    const bool float32 = f.tag == kFormatFloat && f.bitsPerSample == 32;
    if (!pcm8 && !pcm16 && !float32) {
        return Fail(name, std::string(f.tag == kFormatFloat ? "float" : "PCM") + " with " +
                              std::to_string(f.bitsPerSample) + " bits per sample is not supported");
    }
    // The format check leaves only 8, 16 or 32 bits, so this is 1, 2 or 4 and frameBytes cannot be
    // zero in the division below.
    const size_t bytesPerSample = f.bitsPerSample / 8u;
    const size_t frameBytes = bytesPerSample * f.channels;
    // For 16-bit stereo this must be 4. Any other value means padded or mislabelled frames, which
    // the tightly packed read below would get wrong.
    if (f.blockAlign != frameBytes)
        return Fail(name, "block align " + std::to_string(f.blockAlign) + " does not match " +
                              std::to_string(frameBytes) + " bytes per frame");
    const size_t frames = data.size() / frameBytes;  // a trailing partial frame is dropped
    if (frames == 0) return Fail(name, "data chunk holds no samples");

    std::vector<float> samples(frames * f.channels);
    const uint8_t* p = data.data();
    for (size_t i = 0; i < samples.size(); ++i, p += bytesPerSample) {
        if (pcm8) {
            // 8-bit PCM is unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255 about
            // 0.992.
            samples[i] = (static_cast<float>(*p) - 128.0f) / 128.0f;
        } else if (pcm16) {
            // The cast to int16_t brings back the sign: bytes 00 80 read as 0x8000, become -32768
            // and give -1.
            samples[i] = static_cast<float>(static_cast<int16_t>(ReadU16(p))) / 32768.0f;
        } else {
            const uint32_t bits = ReadU32(p);
            float v;
            // Copying the bits is the defined way to read them as a float. The value is taken as
            // stored, with no scaling or clamping.
            std::memcpy(&v, &bits, sizeof v);
            samples[i] = v;
        }
    }
    ClipPtr clip = AudioClip::Create(name, f.channels, static_cast<int>(f.sampleRate), std::move(samples));
    if (!clip) return Fail(name, "samples rejected");
    return {std::move(clip), {}};
}

WavResult LoadWavFile(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {nullptr, "WAV '" + name + "': cannot open " + path};
    in.seekg(0, std::ios::end);
    // The position at the end is the file's size, and a negative one means the stream could not
    // tell.
    const std::streamoff size = in.tellg();
    if (size < 0) return {nullptr, "WAV '" + name + "': cannot read " + path};
    // Checked before the buffer is allocated; DecodeWav repeats the limit for callers that bring
    // their own bytes.
    if (static_cast<uint64_t>(size) > kMaxFileBytes)
        return {nullptr, "WAV '" + name + "': " + path + " too large"};
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and gets DecodeWav's message about a short header.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return {nullptr, "WAV '" + name + "': cannot read " + path};
    WavResult r = DecodeWav(bytes, name);
    // DecodeWav knows only the sound's name, so the path is added here.
    if (!r) r.error += " (" + path + ")";
    return r;
}

}  // namespace platform
