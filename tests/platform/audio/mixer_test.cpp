#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/audio/audio_test_util.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/log.h"

using namespace platform;
using namespace audiotest;

namespace {

class MixerTest : public ::testing::Test {
protected:
    VoiceId Voice(ClipPtr clip, VoiceParams p = {}) {
        VoiceId id = mixer.CreateVoice();
        mixer.SetClip(id, std::move(clip));
        mixer.SetParams(id, p);
        return id;
    }
    // Mixes `frames` and returns the interleaved buffer.
    std::vector<float> Render(size_t frames) {
        std::vector<float> out(frames * 2, -9.0f);
        mixer.Mix(out.data(), frames);
        return out;
    }
    std::vector<float> Left(const std::vector<float>& buf) {
        std::vector<float> l(buf.size() / 2);
        for (size_t i = 0; i < l.size(); ++i) l[i] = buf[2 * i];
        return l;
    }

    MixerTest() { mixer.SetHeadroom(1.0f); }  // levels below read as the voices make them

    Mixer mixer{48000};
};

// The levels a source comes out at, once its gain has settled.
TEST_F(MixerTest, VolumeMuteAndListenerVolumeSetTheLevel) {
    struct Case {
        const char* label;
        float volume;
        bool mute;
        float master;
        float pan;
        float left, right;
    };
    const Case cases[] = {
        {"full", 1.0f, false, 1.0f, 0.0f, 0.5f, 0.5f},
        {"half volume", 0.5f, false, 1.0f, 0.0f, 0.25f, 0.25f},
        {"zero volume", 0.0f, false, 1.0f, 0.0f, 0.0f, 0.0f},
        {"muted", 1.0f, true, 1.0f, 0.0f, 0.0f, 0.0f},
        {"listener at 0.4", 1.0f, false, 0.4f, 0.0f, 0.2f, 0.2f},
        {"volume and listener", 0.5f, false, 0.5f, 0.0f, 0.125f, 0.125f},
        {"listener silent", 1.0f, false, 0.0f, 0.0f, 0.0f, 0.0f},
        {"above one clamps", 3.0f, false, 1.0f, 0.0f, 0.5f, 0.5f},
        {"negative clamps", -1.0f, false, 1.0f, 0.0f, 0.0f, 0.0f},
        {"pan left", 1.0f, false, 1.0f, -1.0f, 0.5f, 0.0f},
        {"pan half right", 1.0f, false, 1.0f, 0.5f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Mixer m;
        m.SetHeadroom(1.0f);
        VoiceId id = m.CreateVoice();
        m.SetClip(id, Constant(0.5f, 48000));
        VoiceParams p;
        p.volume = c.volume;
        p.mute = c.mute;
        p.pan = c.pan;
        m.SetParams(id, p);
        m.SetMasterVolume(c.master);
        m.Play(id);
        std::vector<float> out(512 * 2);
        m.Mix(out.data(), 512);
        EXPECT_NEAR(out[1000], c.left, 1e-5f);
        EXPECT_NEAR(out[1001], c.right, 1e-5f);
        EXPECT_TRUE(m.IsPlaying(id));
    }
}

// Muting one of two sources removes exactly its share; the other plays on untouched, and the
// muted one keeps its place in the clip.
TEST_F(MixerTest, MutedSourceIsSilentButKeepsTime) {
    VoiceId music = Voice(Constant(0.25f, 4800));
    VoiceId sfx = Voice(Constant(0.5f, 4800));
    mixer.Play(music);
    mixer.Play(sfx);
    EXPECT_NEAR(Render(256)[200], 0.75f, 1e-5f);

    VoiceParams muted = mixer.params(sfx);
    muted.mute = true;
    mixer.SetParams(sfx, muted);
    std::vector<float> out = Render(1024);
    EXPECT_NEAR(out[2 * 1000], 0.25f, 1e-5f);
    EXPECT_NEAR(out[2 * 1000 + 1], 0.25f, 1e-5f);
    EXPECT_TRUE(mixer.IsPlaying(sfx));
    EXPECT_NEAR(mixer.playbackSeconds(sfx), mixer.playbackSeconds(music), 1e-9);

    muted.mute = false;
    mixer.SetParams(sfx, muted);
    EXPECT_NEAR(Render(256)[2 * 200], 0.75f, 1e-5f);
    // Both end together: muting did not pause the muted one.
    Render(4800 - 256 - 1024 - 256 - 1);
    EXPECT_TRUE(mixer.IsPlaying(sfx));
    Render(1);
    EXPECT_FALSE(mixer.IsPlaying(sfx));
    EXPECT_FALSE(mixer.IsPlaying(music));
}

TEST_F(MixerTest, VolumeChangeGlidesInsteadOfStepping) {
    VoiceId id = Voice(Constant(1.0f, 48000));
    mixer.Play(id);
    Render(256);
    VoiceParams p = mixer.params(id);
    p.volume = 0.0f;
    mixer.SetParams(id, p);
    std::vector<float> l = Left(Render(256));
    EXPECT_GT(l[0], 0.95f);
    EXPECT_NEAR(l[Mixer::kGainRampFrames / 2], 0.5f, 0.02f);
    EXPECT_NEAR(l[Mixer::kGainRampFrames], 0.0f, 1e-5f);
    EXPECT_EQ(l[255], 0.0f);
}

TEST_F(MixerTest, PitchResamplesTheClip) {
    struct Case {
        float pitch;
        int clipRate;
        double step;  // clip frames per output frame
    };
    for (const Case& c : {Case{1.0f, 48000, 1.0}, Case{2.0f, 48000, 2.0}, Case{0.5f, 48000, 0.5},
                          Case{1.0f, 24000, 0.5}, Case{1.5f, 96000, 3.0}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << c.clipRate);
        Mixer m;
        m.SetHeadroom(1.0f);
        VoiceId id = m.CreateVoice();
        const size_t n = 4000;
        m.SetClip(id, Ramp(n, c.clipRate));
        VoiceParams p;
        p.pitch = c.pitch;
        m.SetParams(id, p);
        m.Play(id);
        std::vector<float> out(300 * 2);
        m.Mix(out.data(), 300);
        for (size_t i : {size_t{0}, size_t{1}, size_t{7}, size_t{299}})
            EXPECT_NEAR(out[2 * i], c.step * static_cast<double>(i) / n, 1e-5) << "frame " << i;
        EXPECT_NEAR(m.playbackSeconds(id), 300 * c.step / c.clipRate, 1e-9);
    }
}

TEST_F(MixerTest, EngineNoteFollowsPitch) {
    ClipPtr engine = SynthesiseClip("engine");
    ASSERT_NE(engine, nullptr);
    for (float pitch : {0.8f, 1.0f, 1.7f}) {
        SCOPED_TRACE(pitch);
        Mixer m;
        m.SetHeadroom(1.0f);
        VoiceId id = m.CreateVoice();
        m.SetClip(id, engine);
        VoiceParams p;
        p.pitch = pitch;
        p.loop = true;
        m.SetParams(id, p);
        m.Play(id);
        std::vector<float> out(48000 * 2);
        m.Mix(out.data(), 48000);  // a second: several passes through the loop
        std::vector<float> l = Left(out);
        const double f = kEngineNoteHz * pitch;
        const double at = ToneLevel(l, f, 48000);
        EXPECT_GT(at, 20.0 * ToneLevel(l, kEngineNoteHz * (pitch == 1.0f ? 1.35 : 1.0), 48000));
        EXPECT_GT(at, 20.0 * ToneLevel(l, f * 0.75, 48000));
    }
}

TEST_F(MixerTest, SpatialBlendAttenuatesAndPans) {
    struct Case {
        const char* label;
        float blend;
        Vec3 position;
        float left, right;
    };
    // Listener at the origin, right ear along +X; clip level 1, min distance 2, max 20.
    const float w = Mixer::kSpatialPanWidth;
    const Case cases[] = {
        {"2D ignores position", 0.0f, {100, 0, 0}, 1.0f, 1.0f},
        {"inside min distance", 1.0f, {0, 0, 1}, 1.0f, 1.0f},
        {"ahead at 10 m", 1.0f, {0, 0, 10}, 0.2f, 0.2f},
        {"beyond max distance", 1.0f, {0, 0, 80}, 0.1f, 0.1f},
        {"right at 4 m", 1.0f, {4, 0, 0}, 0.5f * (1 - w), 0.5f},
        {"left at 4 m", 1.0f, {-4, 0, 0}, 0.5f, 0.5f * (1 - w)},
        {"half blend at 10 m", 0.5f, {0, 0, 10}, 0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Mixer m;
        m.SetHeadroom(1.0f);
        VoiceId id = m.CreateVoice();
        m.SetClip(id, Constant(1.0f, 4800));
        VoiceParams p;
        p.spatialBlend = c.blend;
        p.position = c.position;
        p.minDistance = 2.0f;
        p.maxDistance = 20.0f;
        m.SetParams(id, p);
        m.Play(id);
        std::vector<float> out(64 * 2);
        m.Mix(out.data(), 64);
        EXPECT_NEAR(out[100], c.left, 1e-5f);
        EXPECT_NEAR(out[101], c.right, 1e-5f);
    }
}

TEST_F(MixerTest, ListenerPoseMovesTheStereoImage) {
    VoiceParams p;
    p.spatialBlend = 1.0f;
    p.position = {10, 0, 0};
    VoiceId id = Voice(Constant(1.0f, 48000), p);
    mixer.Play(id);
    std::vector<float> out = Render(256);
    EXPECT_GT(out[401], out[400]);  // source on the right
    // Turn the listener round: its right ear now points at -X, so the source is on the left.
    mixer.SetListener({{0, 0, 0}, {-1, 0, 0}});
    out = Render(256);
    EXPECT_GT(out[400], out[401]);
    // Move the listener onto the source: no distance, no side.
    mixer.SetListener({{10, 0, 0}, {1, 0, 0}});
    out = Render(256);
    EXPECT_NEAR(out[400], 1.0f, 1e-5f);
    EXPECT_NEAR(out[401], 1.0f, 1e-5f);
}

TEST_F(MixerTest, OneShotEndsAtItsLastFrameAndLoopWraps) {
    VoiceId once = Voice(Ramp(1000));
    VoiceParams looping;
    looping.loop = true;
    VoiceId loop = Voice(Ramp(1000), looping);
    VoiceParams quiet;  // keep the looping one out of the checked channel level
    quiet.loop = true;
    quiet.pan = 1.0f;
    quiet.volume = 0.001f;  // and too quiet for the master limiter to duck both channels
    mixer.SetParams(loop, quiet);
    mixer.Play(once);
    mixer.Play(loop);

    std::vector<float> l = Left(Render(1500));
    EXPECT_NEAR(l[999], 0.999f, 1e-5f);
    EXPECT_EQ(l[1000], 0.0f);  // nothing after the end
    EXPECT_EQ(l[1499], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(once));
    EXPECT_EQ(mixer.playbackSeconds(once), 0.0);
    EXPECT_TRUE(mixer.IsPlaying(loop));
    EXPECT_NEAR(mixer.playbackSeconds(loop), 500.0 / 48000.0, 1e-9);
    EXPECT_EQ(mixer.playingCount(), 1u);
}

TEST_F(MixerTest, PauseResumeStopAndReplay) {
    VoiceId id = Voice(Ramp(1000));
    mixer.Play(id);
    Render(100);
    mixer.Pause(id);
    EXPECT_EQ(mixer.state(id), VoiceState::Paused);
    EXPECT_FALSE(mixer.IsPlaying(id));
    EXPECT_EQ(Render(50)[0], 0.0f);
    EXPECT_NEAR(mixer.playbackSeconds(id), 100.0 / 48000, 1e-12);

    mixer.Resume(id);
    EXPECT_NEAR(Left(Render(1))[0], 0.1f, 1e-5f);  // continues at frame 100

    mixer.Play(id);  // from the start again
    EXPECT_NEAR(Left(Render(2))[1], 0.001f, 1e-6f);

    mixer.Stop(id);
    EXPECT_EQ(mixer.state(id), VoiceState::Stopped);
    EXPECT_EQ(mixer.playbackSeconds(id), 0.0);
    mixer.Resume(id);  // only a paused voice resumes
    EXPECT_FALSE(mixer.IsPlaying(id));

    mixer.Play(id);
    mixer.SetClip(id, Constant(0.5f, 10));  // a new clip stops the voice
    EXPECT_FALSE(mixer.IsPlaying(id));
}

TEST_F(MixerTest, PlayWithoutClipAndStaleIdsAreReportedAndHarmless) {
    VoiceId empty = mixer.CreateVoice();
    {
        LogCapture log;
        mixer.Play(empty);
        EXPECT_TRUE(log.Contains("without a clip"));
        EXPECT_FALSE(mixer.IsPlaying(empty));
    }
    VoiceId gone = Voice(Constant(0.5f, 100));
    mixer.Play(gone);
    mixer.ReleaseVoice(gone);
    EXPECT_FALSE(mixer.IsValid(gone));
    VoiceId reused = mixer.CreateVoice();  // takes the freed slot under a new generation
    EXPECT_EQ(reused.index, gone.index);
    EXPECT_NE(reused, gone);
    {
        LogCapture log;
        mixer.Play(gone);
        mixer.SetParams(gone, {});
        mixer.ReleaseVoice(gone);
        EXPECT_EQ(log.Count("released voice"), 3u);
    }
    EXPECT_TRUE(mixer.IsValid(reused));
    EXPECT_FALSE(mixer.IsPlaying(gone));
    EXPECT_EQ(mixer.clip(gone), nullptr);
    // The "no voice" id is quietly nothing.
    LogCapture quiet;
    mixer.Play(VoiceId{});
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(MixerTest, VoiceLimitIsReported) {
    std::vector<VoiceId> ids;
    for (size_t i = 0; i < Mixer::kMaxVoices; ++i) ids.push_back(mixer.CreateVoice());
    EXPECT_TRUE(ids.back().valid());
    LogCapture log;
    VoiceId extra = mixer.CreateVoice();
    EXPECT_FALSE(extra.valid());
    EXPECT_TRUE(log.Contains("voices are in use"));
    mixer.ReleaseVoice(ids[3]);
    EXPECT_TRUE(mixer.CreateVoice().valid());
    EXPECT_EQ(mixer.voiceCount(), Mixer::kMaxVoices);
}

TEST_F(MixerTest, NonFiniteParamsAreRefused) {
    VoiceParams p;
    p.volume = 0.3f;
    p.pitch = 1.25f;
    VoiceId id = Voice(Constant(0.5f, 100), p);
    VoiceParams bad = p;
    bad.volume = NAN;
    bad.pitch = INFINITY;
    bad.position = {NAN, 0, 0};
    LogCapture log;
    mixer.SetParams(id, bad);
    mixer.SetMasterVolume(NAN);
    EXPECT_EQ(log.Count("non-finite"), 4u);
    EXPECT_FLOAT_EQ(mixer.params(id).volume, 0.3f);
    EXPECT_FLOAT_EQ(mixer.params(id).pitch, 1.25f);
    EXPECT_EQ(mixer.params(id).position, Vec3(0.0f));
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 1.0f);
}

// However many voices sound at full volume, the master bus never leaves full scale: the headroom
// takes the first share and the limiter the rest; once they stop the limiter lets go again.
TEST(MixerBus, ThirtyTwoFullVoicesStayWithinFullScale) {
    struct Case {
        const char* label;
        float headroom;
        float sample;
    };
    for (const Case& c : {Case{"default headroom, in phase", Mixer::kDefaultHeadroom, 1.0f},
                          Case{"default headroom, negative", Mixer::kDefaultHeadroom, -1.0f},
                          Case{"no headroom", 1.0f, 1.0f}}) {
        SCOPED_TRACE(c.label);
        Mixer m{48000};
        m.SetHeadroom(c.headroom);
        std::vector<VoiceId> ids;
        for (int i = 0; i < 32; ++i) {
            VoiceId id = m.CreateVoice();
            m.SetClip(id, Constant(c.sample, 4800));
            VoiceParams p;
            p.pan = (i % 3 - 1) * 0.5f;
            m.SetParams(id, p);
            m.Play(id);
            ids.push_back(id);
        }
        std::vector<float> out(4800 * 2);
        m.Mix(out.data(), 4800);
        int beyond = 0;
        float peak = 0;
        for (float v : out) {
            beyond += std::abs(v) > 1.0f ? 1 : 0;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_EQ(beyond, 0);
        EXPECT_LE(peak, Mixer::kLimiterCeiling + 1e-6f);
        EXPECT_GT(peak, 0.9f) << "the limiter holds the level at its ceiling, not near silence";
        EXPECT_LT(m.limiterGain(), 0.1f);
        for (VoiceId id : ids) m.Stop(id);
        for (int i = 0; i < 10; ++i) m.Mix(out.data(), 4800);  // a second
        EXPECT_GT(m.limiterGain(), 0.99f) << "released after the voices stopped";
    }
}

// A single voice under the default headroom comes out at half its level, untouched by the limiter.
TEST(MixerBus, HeadroomScalesAQuietVoiceWithoutLimiting) {
    Mixer m{48000};
    VoiceId id = m.CreateVoice();
    m.SetClip(id, Constant(0.8f, 48000));
    m.Play(id);
    std::vector<float> out(512 * 2);
    m.Mix(out.data(), 512);
    EXPECT_NEAR(out[1000], 0.8f * Mixer::kDefaultHeadroom, 1e-5f);
    EXPECT_FLOAT_EQ(m.limiterGain(), 1.0f);
    m.SetHeadroom(std::nanf(""));
    EXPECT_FLOAT_EQ(m.headroom(), Mixer::kDefaultHeadroom);
}

// The headless device advances instead of mixing; both must agree on where voices are.
TEST_F(MixerTest, AdvanceMatchesMix) {
    struct Case {
        float pitch;
        bool loop;
        size_t frames;
    };
    for (const Case& c : {Case{1.0f, false, 700}, Case{1.3f, true, 5000}, Case{0.7f, false, 1300},
                          Case{3.9f, true, 2000}, Case{2.0f, false, 600}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " loop " << c.loop << " frames " << c.frames);
        Mixer a, b;
        VoiceParams p;
        p.pitch = c.pitch;
        p.loop = c.loop;
        ClipPtr clip = Ramp(1111);
        VoiceId va = a.CreateVoice(), vb = b.CreateVoice();
        for (auto [m, v] : {std::pair{&a, va}, std::pair{&b, vb}}) {
            m->SetClip(v, clip);
            m->SetParams(v, p);
            m->Play(v);
        }
        std::vector<float> out(c.frames * 2);
        for (size_t done = 0; done < c.frames; done += 100) {
            const size_t chunk = std::min<size_t>(100, c.frames - done);
            a.Mix(out.data(), chunk);
            b.Advance(chunk);
        }
        EXPECT_EQ(a.IsPlaying(va), b.IsPlaying(vb));
        EXPECT_NEAR(a.playbackSeconds(va), b.playbackSeconds(vb), 1e-7);
    }
}

// The device thread mixes while the game thread creates, plays, changes and frees voices.
// Under the sanitizers this shows up races that corrupt the voice list.
TEST_F(MixerTest, GameThreadCommandsWhileDeviceMixes) {
    ClipPtr clip = SynthesiseClip("beep");
    std::atomic<bool> done{false};
    std::atomic<int> buffers{0};
    std::atomic<int> badSamples{0};
    std::thread device([&] {
        std::vector<float> out(256 * 2);
        while (!done.load()) {
            mixer.Mix(out.data(), 256);
            for (float v : out)
                if (!std::isfinite(v) || std::abs(v) > 1.0f) badSamples.fetch_add(1);
            buffers.fetch_add(1);
        }
    });
    std::vector<VoiceId> live;
    for (int i = 0; i < 3000; ++i) {
        if (live.size() < 40) {
            VoiceId id = mixer.CreateVoice();
            mixer.SetClip(id, clip);
            VoiceParams p;
            p.pitch = 0.5f + (i % 7) * 0.25f;
            p.loop = i % 3 == 0;
            p.spatialBlend = (i % 5) * 0.25f;
            mixer.SetParams(id, p);
            mixer.Play(id);
            live.push_back(id);
        } else {
            mixer.ReleaseVoice(live[i % live.size()]);
            live.erase(live.begin() + static_cast<long>(i % live.size()));
        }
        if (i % 11 == 0) mixer.SetMasterVolume((i % 10) / 10.0f);
        (void)mixer.IsPlaying(live.front());
    }
    // Let the device thread finish at least one buffer after all that.
    const int seen = buffers.load();
    while (buffers.load() < seen + 1) std::this_thread::yield();
    done = true;
    device.join();
    for (VoiceId id : live) mixer.ReleaseVoice(id);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    EXPECT_EQ(badSamples.load(), 0);
}

}  // namespace

// Changes handed over together leave every voice as the same changes one by one do, and report
// the same: clamped and non-finite fields, a released voice, one voice changed twice.
TEST(MixerBatch, SameAsOneByOne) {
    Mixer single, batched;
    std::vector<VoiceId> a, b;
    for (int i = 0; i < 4; ++i) {
        a.push_back(single.CreateVoice());
        b.push_back(batched.CreateVoice());
    }
    single.ReleaseVoice(a[3]);
    batched.ReleaseVoice(b[3]);
    VoiceParams moved;
    moved.position = {4, 5, -6};
    moved.spatialBlend = 1.0f;
    VoiceParams wild;
    wild.volume = 3.0f;
    wild.pitch = -1.0f;
    wild.pan = 9.0f;
    wild.minDistance = 20.0f;
    wild.maxDistance = 5.0f;  // below the minimum
    wild.mute = true;
    wild.loop = true;
    VoiceParams broken = moved;
    broken.volume = NAN;
    broken.position = {0, INFINITY, 0};
    VoiceParams again = moved;
    again.position = {7, 0, 0};
    const std::pair<int, VoiceParams> changes[] = {
        {0, moved}, {1, wild}, {2, broken}, {3, moved}, {0, again}};
    size_t singleWarnings = 0, batchWarnings = 0;
    {
        LogCapture log;
        for (const auto& [voice, p] : changes) single.SetParams(a[voice], p);
        singleWarnings = log.lines().size();
    }
    {
        std::vector<Mixer::ParamsChange> list;
        for (const auto& [voice, p] : changes) list.push_back({b[voice], p});
        LogCapture log;
        batched.SetParams(list);
        batchWarnings = log.lines().size();
    }
    EXPECT_EQ(batchWarnings, singleWarnings);
    EXPECT_EQ(singleWarnings, 3u);  // two non-finite fields, the released voice
    for (int i = 0; i < 3; ++i) {
        const VoiceParams s = single.params(a[i]), t = batched.params(b[i]);
        EXPECT_EQ(t.volume, s.volume) << i;
        EXPECT_EQ(t.pitch, s.pitch) << i;
        EXPECT_EQ(t.pan, s.pan) << i;
        EXPECT_EQ(t.spatialBlend, s.spatialBlend) << i;
        EXPECT_EQ(t.minDistance, s.minDistance) << i;
        EXPECT_EQ(t.maxDistance, s.maxDistance) << i;
        EXPECT_EQ(t.position, s.position) << i;
        EXPECT_EQ(t.mute, s.mute) << i;
        EXPECT_EQ(t.loop, s.loop) << i;
    }
    EXPECT_EQ(batched.params(b[0]).position, Vec3(7, 0, 0));
    const VoiceParams clamped = batched.params(b[1]);
    EXPECT_EQ(clamped.volume, 1.0f);
    EXPECT_EQ(clamped.pitch, 0.0f);
    EXPECT_EQ(clamped.pan, 1.0f);
    EXPECT_EQ(clamped.minDistance, 20.0f);
    EXPECT_EQ(clamped.maxDistance, 20.0f);
    EXPECT_TRUE(clamped.mute && clamped.loop);
    // The broken change kept the fields it could not take and took the rest.
    EXPECT_EQ(batched.params(b[2]).volume, 1.0f);
    EXPECT_EQ(batched.params(b[2]).position, Vec3(0));
    EXPECT_EQ(batched.params(b[2]).spatialBlend, 1.0f);
}

// A listener pose handed over with a batch is taken as SetListener takes it.
TEST(MixerBatch, ListenerAsSetListener) {
    const ListenerPose poses[] = {
        {{1, 2, 3}, {0, 0, 2}},         // right not of unit length
        {{NAN, 0, 0}, {0, 1, 0}},       // position refused, right taken
        {{4, 5, 6}, {0, 0, 0}},         // right too short: kept
        {{7, 8, 9}, {INFINITY, 0, 0}},  // right refused
    };
    Mixer single, batched;
    const VoiceId a = single.CreateVoice(), b = batched.CreateVoice();
    VoiceParams moved;
    moved.position = {1, 1, 1};
    for (const ListenerPose& pose : poses) {
        LogCapture log;
        single.SetListener(pose);
        single.SetParams(a, moved);
        batched.SetParams({{b, moved}}, &pose);
        const ListenerPose s = single.listener(), t = batched.listener();
        EXPECT_EQ(t.position, s.position);
        EXPECT_EQ(t.right, s.right);
        EXPECT_EQ(batched.params(b).position, moved.position);
        moved.position.x += 1;
    }
    EXPECT_EQ(batched.listener().position, Vec3(7, 8, 9));
    EXPECT_EQ(batched.listener().right, Vec3(0, 1, 0));
}

// A voice keeps the time its clip, pitch and the output rate give, whichever of them changed
// last: a new pitch (taken, clamped or refused), a new clip, a new output rate, a reused voice.
TEST(MixerTiming, AdvanceFollowsPitchClipAndRateChanges) {
    Mixer mixer(48000);
    const ClipPtr slow = Constant(0.5f, 480000, 24000, "slow");
    const ClipPtr fast = Constant(0.5f, 480000, 48000, "fast");
    VoiceId id = mixer.CreateVoice();
    mixer.SetClip(id, slow);
    mixer.Play(id);
    double expected = 0.0;  // clip frames
    int clipRate = 24000, outRate = 48000;
    float pitch = 1.0f;
    auto advance = [&](size_t frames) {
        mixer.Advance(frames);
        expected += static_cast<double>(clipRate) / outRate * pitch * static_cast<double>(frames);
        EXPECT_NEAR(mixer.playbackSeconds(id), expected / clipRate, 1e-12);
    };
    auto setPitch = [&](float asked, float taken) {
        VoiceParams p = mixer.params(id);
        p.pitch = asked;
        LogCapture quiet;
        mixer.SetParams({{id, p}});
        pitch = taken;
        EXPECT_EQ(mixer.params(id).pitch, taken);
    };
    advance(800);
    setPitch(1.5f, 1.5f);
    advance(800);
    setPitch(9.0f, Mixer::kMaxPitch);
    advance(800);
    setPitch(NAN, Mixer::kMaxPitch);  // refused: the old pitch stays
    advance(800);
    mixer.SetSampleRate(44100);
    outRate = 44100;
    advance(735);
    mixer.SetClip(id, fast);  // stops it and starts over
    mixer.Play(id);
    clipRate = 48000;
    expected = 0.0;
    advance(735);
    mixer.ReleaseVoice(id);
    id = mixer.CreateVoice();  // the same slot, back to pitch 1
    mixer.SetClip(id, slow);
    mixer.Play(id);
    clipRate = 24000;
    pitch = 1.0f;
    expected = 0.0;
    advance(441);
}
