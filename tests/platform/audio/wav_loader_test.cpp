/*
 * Feeds DecodeWav byte images built in memory from a WavLayout, so each case states just the
 * header fields and data that matter to it. A WavResult tests true when it holds a clip and
 * otherwise carries an error text, which the rejection tests search for the clip name and the
 * reason. Hand-picked good and bad layouts come first, then randomly damaged copies of a good one,
 * and finally LoadWavFile with a real file on disk.
 */
#include "platform/audio/wav_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "platform/audio/audio_test_util.h"
#include "platform/core/log.h"

using namespace platform;
using namespace audiotest;

namespace {

// One layout and what it must decode to. The expected sample rate is not repeated here, as the
// test reads it from layout.rate.
struct GoodCase {
    const char* label;
    WavLayout layout;
    int channels;
    std::vector<float> expected;  // interleaved
};

std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases;
    {
        WavLayout s;
        s.bits = 8;
        // 8-bit samples are unsigned with silence at 128, so each value decodes as (v - 128) /
        // 128: 0 gives -1, 64 gives -0.5 and 255 stops just short of 1.
        s.data = {0, 128, 255, 64};
        cases.push_back({"pcm8 mono", s, 1, {-1.0f, 0.0f, 127.0f / 128.0f, -0.5f}});
    }
    {
        WavLayout s;
        // 16-bit samples are signed and divided by 32768, so -32768 reaches -1 exactly while 32767
        // stays just below 1.
        s.data = Pcm16({-32768, 0, 16384, 32767});
        cases.push_back({"pcm16 mono", s, 1, {-1.0f, 0.0f, 0.5f, 32767.0f / 32768.0f}});
    }
    {
        WavLayout s;
        s.channels = 2;
        s.rate = 22050;
        s.data = Pcm16({100, -100, 8192, -8192});
        cases.push_back({"pcm16 stereo", s, 2, {100 / 32768.0f, -100 / 32768.0f, 0.25f, -0.25f}});
    }
    {
        WavLayout s;
        // Tag 3 is IEEE float, whose values pass through unscaled.
        s.tag = 3;
        s.bits = 32;
        s.channels = 2;
        s.data = Float32({0.25f, -0.75f, 1.0f, 0.0f});
        cases.push_back({"float32 stereo", s, 2, {0.25f, -0.75f, 1.0f, 0.0f}});
    }
    {
        WavLayout s;
        // 0xFFFE marks the extensible header, where the real format sits in the sub tag; 1 is PCM.
        s.tag = 0xFFFE;
        s.subTag = 1;
        s.data = Pcm16({16384, -16384});
        cases.push_back({"extensible pcm16", s, 1, {0.5f, -0.5f}});
    }
    {
        // Foreign chunks (one of odd length, so padded) come before the ones we need.
        WavLayout s;
        // Five bytes take six with the pad. A reader that steps by the bare size lands on the pad
        // byte and misses every chunk after it.
        PutChunk(s.chunksBefore, "LIST", {'I', 'N', 'F', 'O', 'x'});
        PutChunk(s.chunksBefore, "junk", std::vector<uint8_t>(6, 0xEE));
        s.data = Pcm16({1000});
        cases.push_back({"skips other chunks", s, 1, {1000 / 32768.0f}});
    }
    return cases;
}

TEST(WavLoader, DecodesSupportedFormats) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.label);
        WavResult r = DecodeWav(BuildWav(c.layout), "clip");
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.clip->name(), "clip");
        EXPECT_EQ(r.clip->channels(), c.channels);
        EXPECT_EQ(r.clip->sampleRate(), static_cast<int>(c.layout.rate));
        // Has to stop the test on a mismatch, because the loop below indexes the clip by the
        // expected size.
        ASSERT_EQ(r.clip->samples().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(r.clip->samples()[i], c.expected[i]) << i;
        EXPECT_EQ(r.clip->frameCount(), c.expected.size() / c.channels);
    }
}

TEST(WavLoader, RejectsBadFilesWithReason) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Starts from a valid file of four samples, so a rejection comes from what the tweak changed.
    auto layout = [](auto&& tweak) {
        WavLayout s;
        s.data = Pcm16({1, 2, 3, 4});
        tweak(s);
        return BuildWav(s);
    };
    std::vector<uint8_t> truncated = layout([](WavLayout&) {});
    // Four 16-bit samples claim 8 bytes and 5 are left.
    truncated.resize(truncated.size() - 3);  // the data chunk now claims more than is there
    std::vector<uint8_t> notWave = layout([](WavLayout&) {});
    // The form type sits at offset 8, after the RIFF tag and its 4-byte size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);

    const std::vector<Case> cases = {
        {"empty", {}, "too short"},
        {"not riff", std::vector<uint8_t>(64, 'x'), "not a RIFF"},
        {"not wave", notWave, "not WAVE"},
        {"no fmt", layout([](WavLayout& s) { s.includeFmt = false; }), "no fmt"},
        {"no data", layout([](WavLayout& s) { s.includeData = false; }), "no data"},
        {"adpcm", layout([](WavLayout& s) {
             s.tag = 2;
             s.bits = 4;
         }),
         "format tag 2"},
        {"extensible adpcm", layout([](WavLayout& s) {
             // The error must name the sub tag 2, not 0xFFFE, which shows the wrapper is opened
             // before the format is judged.
             s.tag = 0xFFFE;
             s.subTag = 2;
         }),
         "format tag 2"},
        {"pcm24", layout([](WavLayout& s) { s.bits = 24; }), "24 bits"},
        {"float64", layout([](WavLayout& s) {
             s.tag = 3;
             s.bits = 64;
         }),
         "64 bits"},
        {"three channels", layout([](WavLayout& s) {
             s.channels = 3;
             // Three samples make one whole frame, so the channel count is the sole reason to
             // refuse.
             s.data = Pcm16({1, 2, 3});
         }),
         "3 channels"},
        {"zero channels", layout([](WavLayout& s) { s.channels = 0; }), "0 channels"},
        {"rate zero", layout([](WavLayout& s) { s.rate = 0; }), "sample rate 0"},
        {"block align", layout([](WavLayout& s) { s.blockAlignDelta = 2; }), "block align"},
        {"truncated", truncated, "only"},
        {"no samples", layout([](WavLayout& s) { s.data.clear(); }), "no samples"},
        {"half a frame", layout([](WavLayout& s) {
             // One sample is 2 bytes and a stereo frame needs 4, which leaves zero whole frames:
             // the same error as an empty data chunk.
             s.channels = 2;
             s.data = Pcm16({7});
         }),
         "no samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WavResult r = DecodeWav(c.bytes, "bad");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.clip, nullptr);
        EXPECT_NE(r.error.find("'bad'"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(WavLoader, ShortFmtChunkIsRejected) {
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 8 of chunk header and 8 of body. A
    // plain PCM fmt body needs 16.
    PutU32(b, 4 + 8 + 8);
    PutTag(b, "WAVE");
    PutChunk(b, "fmt ", std::vector<uint8_t>(8, 1));
    WavResult r = DecodeWav(b, "short");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("fmt chunk too short"), std::string::npos) << r.error;
}

TEST(WavLoader, NonFiniteFloatsBecomeSilenceAndPartialFrameIsDropped) {
    WavLayout s;
    s.tag = 3;
    s.bits = 32;
    s.data = Float32({0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()});
    // Makes 13 bytes, which is three 4-byte frames and one left over.
    s.data.push_back(0x12);  // a stray byte after the last whole frame
    WavResult r = DecodeWav(BuildWav(s), "nan");
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.clip->frameCount(), 3u);
    EXPECT_FLOAT_EQ(r.clip->samples()[0], 0.5f);
    EXPECT_EQ(r.clip->samples()[1], 0.0f);
    EXPECT_EQ(r.clip->samples()[2], 0.0f);
}

// Damaged files must fail cleanly: run under ASan this finds reads past the buffer.
TEST(WavLoader, SurvivesCorruptedFiles) {
    WavLayout s;
    s.channels = 2;
    PutChunk(s.chunksBefore, "LIST", std::vector<uint8_t>(9, 'a'));
    s.data = Pcm16(std::vector<int16_t>(64, 1234));
    const std::vector<uint8_t> good = BuildWav(s);
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    int decoded = 0, failed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // Edits pile up on one copy, so a cut can be followed by changed bytes in what remains.
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 3) {
                case 0:
                    b[rng() % b.size()] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    // Picks a length from 0 to the current size, so this never grows the buffer
                    // but can empty it.
                    b.resize(rng() % (b.size() + 1));
                    break;
                // Reaches offsets 4 to 63, or to the end of a shorter buffer: with 20 bytes the
                // index is 4 + rng() % 16, at most 19.
                default:
                    // Hit the header fields, where sizes and counts live.
                    if (b.size() > 8)
                        b[4 + rng() % std::min<size_t>(b.size() - 4, 60)] = static_cast<uint8_t>(rng());
            }
            // Leaves the edit loop, since another edit would compute rng() % 0. The empty buffer
            // still goes to the decoder.
            if (b.empty()) break;
        }
        WavResult r = DecodeWav(b, "fuzz");
        // Some damage only alters samples or harmless fields, so success is allowed, but the clip
        // must still have one or two channels and finite samples.
        if (r) {
            ++decoded;
            EXPECT_GE(r.clip->channels(), 1);
            EXPECT_LE(r.clip->channels(), 2);
            for (float v : r.clip->samples()) ASSERT_TRUE(std::isfinite(v));
        } else {
            ++failed;
            EXPECT_FALSE(r.error.empty());
        }
    }
    // Both outcomes must have been exercised for the test to mean anything.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(failed, 0);
}

TEST(WavLoader, LoadsFromFileAndNamesMissingPath) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("velmor_wav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WavLayout s;
    s.data = Pcm16({16384, 16384, 16384});
    const auto bytes = BuildWav(s);
    const auto path = (dir / "tone.wav").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    WavResult ok = LoadWavFile(path, "tone");
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.clip->frameCount(), 3u);

    WavResult missing = LoadWavFile((dir / "nope.wav").string(), "nope");
    EXPECT_FALSE(missing);
    // Searches for the file name with its extension, as the clip name "nope" alone would not prove
    // that the path is reported.
    EXPECT_NE(missing.error.find("nope.wav"), std::string::npos) << missing.error;
    std::filesystem::remove_all(dir);
}

}  // namespace
