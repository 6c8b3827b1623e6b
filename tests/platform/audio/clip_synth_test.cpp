#include "platform/audio/clip_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/clip_library.h"
#include "platform/core/log.h"

using namespace platform;

namespace {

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
    EXPECT_EQ(lib.size(), SynthesisedClipNames().size());
    for (const std::string& name : SynthesisedClipNames()) EXPECT_TRUE(lib.Contains(name)) << name;
}

}  // namespace
