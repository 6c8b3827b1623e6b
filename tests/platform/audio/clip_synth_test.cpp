/*
 * Checks the built-in clips by measuring their samples instead of comparing them with stored
 * audio: peak level, the join of the loops, the quiet ends of the one-shots. The looping and
 * one-shot lists are written by hand and together cover the seven names pinned in the first test,
 * so a new clip has to join one of them. The last test compares deferred clips with immediate
 * ones, then drives AudioClip::CreateDeferred directly.
 */
#include "platform/audio/clip_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/clip_library.h"
#include "platform/core/log.h"

using namespace platform;

namespace {

// Takes the loudest sample of all channels together and gives 0 for a clip without samples. A NaN
// is skipped, because std::max(m, NaN) returns m, so callers must check for finite samples
// separately.
float Peak(const AudioClip& c) {
    float m = 0.0f;
    for (float v : c.samples()) m = std::max(m, std::abs(v));
    return m;
}

TEST(ClipSynth, EveryClipIsUsableAndDeterministic) {
    const std::vector<std::string> expected = {"engine", "skid",      "click",     "whoosh",
                                               "beep",   "beep_high", "music_loop"};
    EXPECT_EQ(SynthesisedClipNames(), expected);
    for (const std::string& name : SynthesisedClipNames()) {
        SCOPED_TRACE(name);
        ClipPtr a = SynthesiseClip(name);
        ClipPtr b = SynthesiseClip(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->name(), name);
        EXPECT_EQ(a->sampleRate(), kSynthSampleRate);
        EXPECT_GT(a->frameCount(), 100u);
        for (float v : a->samples()) ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(Peak(*a), 0.2f);  // audible
        EXPECT_LE(Peak(*a), 0.9f);  // headroom for mixing
        // Exact float equality: any noise in a clip has to come out the same on each call.
        EXPECT_EQ(a->samples(), b->samples());
    }
    EXPECT_EQ(SynthesiseClip("music_loop")->channels(), 2);
}

// A loop whose last sample jumps away from its first one clicks on every pass.
TEST(ClipSynth, LoopingClipsJoinWithoutAJump) {
    for (const char* name : {"engine", "skid", "music_loop"}) {
        SCOPED_TRACE(name);
        ClipPtr c = SynthesiseClip(name);
        ASSERT_NE(c, nullptr);
        const size_t n = c->frameCount();
        for (int ch = 0; ch < c->channels(); ++ch) {
            // Typical step between neighbours (mean absolute difference) inside the clip.
            double meanStep = 0.0;
            for (size_t i = 1; i < n; ++i) meanStep += std::abs(c->Sample(i, ch) - c->Sample(i - 1, ch));
            meanStep /= static_cast<double>(n - 1);
            const double seam = std::abs(c->Sample(0, ch) - c->Sample(n - 1, ch));
            // The limit scales with the clip's own movement: a mean step of 0.01 allows a seam of
            // 0.041. The 1e-3 keeps a nearly flat channel from failing on a tiny difference.
            EXPECT_LE(seam, 4.0 * meanStep + 1e-3) << "channel " << ch;
        }
    }
}

TEST(ClipSynth, OneShotsStartAndEndQuiet) {
    for (const char* name : {"click", "whoosh", "beep", "beep_high"}) {
        SCOPED_TRACE(name);
        ClipPtr c = SynthesiseClip(name);
        ASSERT_NE(c, nullptr);
        EXPECT_LT(std::abs(c->samples().front()), 0.02f);
        EXPECT_LT(std::abs(c->samples().back()), 0.02f);
    }
}

TEST(ClipSynth, UnknownNameWarns) {
    LogCapture log;
    EXPECT_EQ(SynthesiseClip("trumpet"), nullptr);
    EXPECT_TRUE(log.Contains("trumpet"));
}

TEST(ClipSynth, RegistersEveryClipByName) {
    ClipLibrary lib;
    RegisterSynthesisedClips(lib);
    // Equal sizes plus every name found means the library holds these clips and no others.
    EXPECT_EQ(lib.size(), SynthesisedClipNames().size());
    for (const std::string& name : SynthesisedClipNames()) EXPECT_TRUE(lib.Contains(name)) << name;
}

}  // namespace

// Deferred clips know their length before their samples exist, and make exactly the samples
// made at once; a maker that returns the wrong amount is fitted to the length it promised.
TEST(ClipSynth, DeferredClipsMatchTheOnesMadeAtOnce) {
    for (const std::string& name : SynthesisedClipNames()) {
        SCOPED_TRACE(name);
        ClipPtr now = SynthesiseClip(name);
        ClipPtr later = SynthesiseClip(name, ClipSamples::OnFirstRead);
        ASSERT_NE(later, nullptr);
        // Must come before samples() is called, since that first read makes the samples.
        EXPECT_FALSE(later->samplesMade());
        EXPECT_EQ(later->frameCount(), now->frameCount());
        EXPECT_EQ(later->channels(), now->channels());
        EXPECT_EQ(later->samples(), now->samples());
        EXPECT_TRUE(later->samplesMade());
    }
    struct Case {
        size_t made;
        const char* why;
    };
    // The promise is 100 frames of 2 channels, so 200 samples: 10 made are padded with 190 zeros,
    // 1000 made are cut to 200.
    for (const Case& c : {Case{10, "short"}, Case{1000, "long"}}) {
        SCOPED_TRACE(c.why);
        LogCapture log;
        ClipPtr clip = AudioClip::CreateDeferred("odd", 2, kSynthSampleRate, 100, [&c] {
            return std::vector<float>(c.made, std::numeric_limits<float>::quiet_NaN());
        });
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->samples().size(), 200u);
        for (float v : clip->samples()) ASSERT_EQ(v, 0.0f);  // NaN silenced, the rest padded
        EXPECT_TRUE(log.Contains("expected 200"));
    }
    LogCapture log;
    // Zero frames are refused at creation, before any maker could run.
    EXPECT_EQ(AudioClip::CreateDeferred("none", 1, kSynthSampleRate, 0, [] { return std::vector<float>{}; }),
              nullptr);
    EXPECT_TRUE(log.Contains("needs frames"));
}
