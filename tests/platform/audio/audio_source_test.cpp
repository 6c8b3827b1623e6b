/*
 * Checks audio sources and listeners end to end: a test sets public fields on a source, steps the
 * engine with fixed frames, then reads play state, playback time or the mixed output level. Field
 * changes travel from component to mixer voice during Engine::Frame, so a frame has to run between
 * changing a field and measuring its effect. The fixture supplies the engine and constant-value
 * clips, which turn expected levels into plain products of gains. Later tests cover lazily
 * synthesised clips and compare the frame-by-frame hand-over with a second mixer used as a
 * reference.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_test_util.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/clip_synth.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/core/bit_cast.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

using namespace platform;
using namespace audiotest;

namespace {

// At 48 kHz this step is 800 sample frames, so "half" (24000 frames) lasts exactly 30 steps and
// "dc" lasts 60.
constexpr float kFrame = 1.0f / 60.0f;

// An engine with a scene and two test clips: "dc" (constant 0.5 for one second) and "half"
// (constant 0.5 for half a second).
class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        audio().clips().Add(Constant(0.5f, 48000, 48000, "dc"));
        audio().clips().Add(Constant(0.5f, 24000, 48000, "half"));
        audio().mixer().SetHeadroom(1.0f);  // levels read as the sources make them
    }
    AudioSystem& audio() { return engine.System<AudioSystem>(); }

    // A source on a new root node, configured before it enters the scene.
    AudioSource* Source(const std::string& clip, bool playOnEnable = false, Vec3 at = Vec3(0.0f),
                        bool active = true) {
        // The counter gives each node its own name, Src1, Src2 and so on. Fields are set before
        // AddRoot because entering the scene is what triggers playOnEnable. The scene owns the
        // node afterwards, so the returned pointer is only borrowed.
        auto n = Node::Create("Src" + std::to_string(++made_));
        n->SetLocalPosition(at);
        n->SetActive(active);
        auto* s = n->AddComponent<AudioSource>();
        s->clip = clip;
        s->playOnEnable = playOnEnable;
        engine.activeScene()->AddRoot(std::move(n));
        return s;
    }
    // Settled output level (left, right) of the mix right now.
    std::pair<float, float> Level() {
        // Reads the last of 256 stereo frames, interleaved at indices 510 and 511, so that a gain
        // change has the earlier frames to settle in. Mixing also moves playing voices on by 256
        // frames (about 5 ms), so a test that counts frames to a clip's end should not call this
        // midway.
        std::vector<float> out(256 * 2);
        audio().mixer().Mix(out.data(), 256);
        return {out[2 * 255], out[2 * 255 + 1]};
    }

    // Built before the fixture's constructor body runs, which is why audio() can already be used
    // there.
    Engine engine;
    int made_ = 0;
};

// The expected level is 0.5 (the clip) times source volume times listener volume, or zero when
// muted: the "listener 0.5" row gives 0.5 * 0.8 * 0.5 = 0.2.
TEST_F(AudioSourceTest, VolumeAndMuteOnSources) {
    struct Case {
        const char* label;
        float volume;
        bool mute;
        float listener;
        float level;
    };
    const Case cases[] = {
        {"plain", 1.0f, false, 1.0f, 0.5f},        {"volume 0.4", 0.4f, false, 1.0f, 0.2f},
        {"muted", 1.0f, true, 1.0f, 0.0f},         {"muted at low volume", 0.2f, true, 1.0f, 0.0f},
        {"listener 0.5", 0.8f, false, 0.5f, 0.2f}, {"listener silent", 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AudioSource* s = Source("dc");
        s->loop = true;
        s->volume = c.volume;
        s->mute = c.mute;
        AudioListener::SetVolume(c.listener);
        s->Play();
        engine.Frame(kFrame);
        EXPECT_TRUE(s->IsPlaying());  // muted or silent, it still plays
        auto [l, r] = Level();
        EXPECT_NEAR(l, c.level, 1e-5f);
        EXPECT_NEAR(r, c.level, 1e-5f);
        // The looping source would otherwise keep sounding and add its level to the next row; the
        // extra frame completes the removal.
        Engine::Destroy(s->node());
        engine.Frame(kFrame);
    }
    // The last row set the listener to 0, and that setting outlives the sources that were heard
    // through it.
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
}

// Field changes on a playing source take effect within the frame, and unmuting brings the
// sound back where it would have been.
TEST_F(AudioSourceTest, MuteAndVolumeChangesReachAPlayingSource) {
    // Both sources play the same 0.5 clip, so the mix is 0.5 * music volume + 0.5 * clicks volume:
    // first 0.25 + 0.5 = 0.75, then 0.25 with clicks muted, and 0.5 + 0.5 = 1.0 at the end.
    AudioSource* music = Source("dc");
    AudioSource* clicks = Source("dc");
    music->loop = clicks->loop = true;
    music->volume = 0.5f;
    music->Play();
    clicks->Play();
    engine.Frame(kFrame);
    EXPECT_NEAR(Level().first, 0.75f, 1e-5f);

    clicks->mute = true;
    engine.Frame(kFrame);
    EXPECT_NEAR(Level().first, 0.25f, 1e-5f);
    music->volume = 0.0f;
    engine.Frame(kFrame);
    EXPECT_NEAR(Level().first, 0.0f, 1e-5f);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(clicks->IsPlaying());

    clicks->mute = false;
    music->volume = 1.0f;
    engine.Frame(kFrame);
    EXPECT_NEAR(Level().first, 1.0f, 1e-5f);
    // The two started together, so equal times show that the muted voice kept advancing instead of
    // being held.
    EXPECT_NEAR(music->time(), clicks->time(), 1e-9);
}

TEST_F(AudioSourceTest, PlayPauseStopAndClipEndInFixedFrames) {
    AudioSource* s = Source("half");
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    engine.Run(10, kFrame);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->isPaused());
    // A hundred frames is over three times the clip's length, so the sound would have ended here
    // if paused time counted. The 10 frames before and the 20 after add up to the full 30.
    engine.Run(100, kFrame);  // paused time does not count
    EXPECT_NEAR(s->time(), 10 * kFrame, 1e-4);
    s->UnPause();
    EXPECT_TRUE(s->IsPlaying());
    engine.Run(19, kFrame);
    EXPECT_TRUE(s->IsPlaying());
    engine.Run(1, kFrame);  // 30 frames of 1/60 s: the half-second clip is over
    EXPECT_FALSE(s->IsPlaying());

    s->Play();
    engine.Run(5, kFrame);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    // Stop rewinds to the start, unlike Pause above, which kept the position.
    EXPECT_EQ(s->time(), 0.0);
}

// Audio runs on real time: a paused game (time scale 0) still hears its music advance.
TEST_F(AudioSourceTest, TimeScaleDoesNotSlowAudio) {
    AudioSource* s = Source("half");
    // Frames still receive kFrame of real time, so 30 of them finish the half-second clip although
    // scaled game time stands still.
    engine.SetTimeScale(0.0f);
    s->Play();
    engine.Run(30, kFrame);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, LoopAndPitchFollowTheFields) {
    AudioSource* s = Source("half");
    s->loop = true;
    s->Play();
    engine.Run(45, kFrame);  // 0.75 s: once round and half way again
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->time(), 0.25, 1e-3);
    s->pitch = 2.0f;
    engine.Run(1, kFrame);  // the new pitch is copied at the end of this frame
    // Measured only after the pitch has reached the voice. The position is then about 0.267 s, and
    // six frames at double speed add 0.2 s, ending near 0.467 s: short of the 0.5 s loop point, so
    // the plain subtraction holds.
    const double before = s->time();
    engine.Run(6, kFrame);
    EXPECT_NEAR(s->time() - before, 2.0 * 6 * kFrame, 1e-3);
    s->loop = false;
    // Thirty frames at pitch 2 cover 1.0 s, two clip lengths, so the sound ends even if it wraps
    // once more before the cleared loop flag reaches the voice.
    engine.Run(30, kFrame);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, EnableDisableAndDestroyStopTheSound) {
    AudioSource* s = Source("dc", /*playOnEnable=*/true);
    EXPECT_TRUE(s->IsPlaying());  // played as it entered the scene
    EXPECT_EQ(audio().mixer().voiceCount(), 1u);

    // Disabling releases the voice as well as silencing it, so the mixer's voice count drops at
    // once, without a frame.
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(audio().mixer().voiceCount(), 0u);
    {
        LogCapture log;
        s->Play();
        EXPECT_TRUE(log.Contains("disabled or inactive"));
        EXPECT_FALSE(s->IsPlaying());
    }
    s->SetEnabled(true);  // plays on enable again, from the start
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->time(), 0.0);

    // Deactivating the node has the same effect as disabling the component, and reactivating it
    // triggers playOnEnable again.
    s->node()->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->node()->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());

    Engine::Destroy(s->node());
    engine.Frame(kFrame);
    // The source goes with its node, so from here the checks ask the audio system and never touch
    // s.
    EXPECT_EQ(audio().mixer().voiceCount(), 0u);
    EXPECT_EQ(audio().mixer().playingCount(), 0u);
    EXPECT_EQ(audio().sourceCount(), 0u);
}

TEST_F(AudioSourceTest, InactiveSourceWaitsForActivation) {
    // Entering the scene inactive must not use up playOnEnable; the start is put off until the
    // node becomes active.
    AudioSource* s = Source("dc", /*playOnEnable=*/true, Vec3(0.0f), /*active=*/false);
    EXPECT_FALSE(s->IsPlaying());
    s->node()->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioSourceTest, ClipProblemsAreReported) {
    // An empty clip name and an unknown one give different messages, and in both cases Play leaves
    // the source stopped.
    AudioSource* none = Source("");
    AudioSource* wrong = Source("no_such_clip");
    LogCapture log;
    none->Play();
    wrong->Play();
    EXPECT_TRUE(log.Contains("no clip set"));
    EXPECT_TRUE(log.Contains("no clip named 'no_such_clip'"));
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_FALSE(wrong->IsPlaying());
}

TEST_F(AudioSourceTest, ChangingTheClipStopsItAndPlayUsesTheNewOne) {
    AudioSource* s = Source("dc");
    s->Play();
    engine.Frame(kFrame);
    // The name "engine" is a synthesised sound, not the Engine object. The source notices the
    // changed name during the next frame and stops; it does not switch over by itself, so Play is
    // needed to start the new clip.
    s->clip = "engine";  // synthesised on first use
    engine.Frame(kFrame);
    EXPECT_FALSE(s->IsPlaying());
    s->Play();
    ASSERT_NE(s->playingClip(), nullptr);
    EXPECT_EQ(s->playingClip()->name(), "engine");
    EXPECT_TRUE(audio().clips().Contains("engine"));
}

TEST_F(AudioSourceTest, SpatialSourceFollowsItsNodeAndTheListener) {
    auto cam = Node::Create("Camera");
    cam->AddComponent<AudioListener>();
    Node* camera = engine.activeScene()->AddRoot(std::move(cam));
    AudioSource* s = Source("dc", false, Vec3(4, 0, 0));
    s->loop = true;
    s->spatialBlend = 1.0f;
    // Level falls as minDistance / distance: 2/4 of 0.5 is 0.25 at 4 m, and 2/8 of 0.5 is 0.125 at
    // 8 m. Only the nearer ear is compared with that figure; the other just has to be quieter.
    s->minDistance = 2.0f;
    s->Play();
    engine.Frame(kFrame);
    auto [l1, r1] = Level();
    EXPECT_NEAR(r1, 0.25f, 1e-4f);  // 4 m away with a 2 m near limit: half of 0.5
    EXPECT_LT(l1, r1);              // on the listener's right

    s->node()->SetPosition({-8, 0, 0});
    engine.Frame(kFrame);
    auto [l2, r2] = Level();
    EXPECT_NEAR(l2, 0.125f, 1e-4f);
    EXPECT_LT(r2, l2);

    // The source stays at x = -8, so only the listener's rotation can move the sound from the left
    // ear to the right.
    camera->SetEulerAngles({0, 180, 0});  // turned round: left and right swap
    engine.Frame(kFrame);
    auto [l3, r3] = Level();
    EXPECT_LT(l3, r3);
    EXPECT_EQ(audio().activeListener(), camera->GetComponent<AudioListener>());
}

TEST_F(AudioSourceTest, ListenerEnabledLastIsTheOneHeard) {
    Node* a = engine.CreateNode("A");
    // The offset makes this listener recognisable when the mixer's listener position is read
    // below.
    a->SetPosition({100, 0, 0});
    auto* la = a->AddComponent<AudioListener>();
    Node* b = engine.CreateNode("B");
    auto* lb = b->AddComponent<AudioListener>();
    EXPECT_EQ(audio().activeListener(), lb);
    // With the latest listener disabled, the one enabled before it takes over again.
    lb->SetEnabled(false);
    EXPECT_EQ(audio().activeListener(), la);
    // The active listener changes at once, but its position reaches the mixer only when a frame
    // runs.
    engine.Frame(kFrame);
    EXPECT_EQ(audio().mixer().listener().position, Vec3(100, 0, 0));
}

TEST_F(AudioSourceTest, FailedDeviceFallsBackToSilentPlayback) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Started before the device switch, so the 29 + 1 frames below also prove that the failed
    // attempt cost no playback time.
    AudioSource* s = Source("half");
    s->Play();
    EXPECT_FALSE(audio().UseDevice(std::make_unique<SdlAudioDevice>()));
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(audio().device().name(), "null");
    engine.Run(29, kFrame);
    EXPECT_TRUE(s->IsPlaying());  // the sound carries on through the switch
    engine.Run(1, kFrame);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, RegisteredTypesDriveSourcesFromContent) {
    RegisterAudioTypes(Registry::Global());
    const TypeInfo* t = Registry::Global().Find("AudioSource");
    ASSERT_NE(t, nullptr);
    for (const char* f : {"clip", "volume", "mute", "loop", "pitch", "spatialBlend", "playOnEnable"})
        EXPECT_NE(t->FindField(f), nullptr) << f;
    ASSERT_NE(Registry::Global().Find("AudioListener"), nullptr);

    // As the content loader does: create by name, set fields, then enter the scene.
    auto n = Node::Create("Horn");
    Component* c = n->AddComponentByName("AudioSource");
    ASSERT_NE(c, nullptr);
    // Fields go through the type's setters, as values read from content would. playOnEnable is
    // cleared before AddRoot, so entering the scene stays silent and the Play operation is what
    // starts the sound.
    t->FindField("clip")->set(c, FieldValue(std::string("half")));
    t->FindField("volume")->set(c, FieldValue(0.5));
    t->FindField("playOnEnable")->set(c, FieldValue(false));
    engine.activeScene()->AddRoot(std::move(n));
    // The downcast is valid because the component was created under the registered name
    // "AudioSource".
    auto* s = static_cast<AudioSource*>(c);
    EXPECT_FALSE(s->IsPlaying());
    t->FindOperation("Play")->invoke(c, {});
    EXPECT_TRUE(s->IsPlaying());
    engine.Frame(kFrame);
    EXPECT_NEAR(Level().first, 0.25f, 1e-5f);
    t->FindOperation("Pause")->invoke(c, {});
    EXPECT_TRUE(s->isPaused());
    t->FindOperation("UnPause")->invoke(c, {});
    EXPECT_TRUE(s->IsPlaying());
    t->FindOperation("Stop")->invoke(c, {});
    EXPECT_FALSE(s->IsPlaying());
}

// A plain TEST, since the fixture would bring an engine of its own. With none alive, reading the
// volume falls back to 1 and setting it logs a warning.
TEST(AudioListenerStatic, VolumeWithoutEngineIsFullAndSettingItWarns) {
    ASSERT_EQ(Engine::current(), nullptr);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    LogCapture log;
    AudioListener::SetVolume(0.3f);
    EXPECT_TRUE(log.Contains("without an engine"));
}

}  // namespace

namespace {

// A synthesised clip played against the null device keeps time (it ends when its length says)
// without its samples ever being made; reading them makes the very samples made at once.
TEST_F(AudioSourceTest, SynthesisedClipKeepsTimeWithoutSamplesOnTheNullDevice) {
    AudioSource* s = Source("beep");
    s->Play();
    ClipPtr clip = audio().FindClip("beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->samplesMade());
    const ClipPtr eager = SynthesiseClip("beep");
    // The length is known before the samples exist, which is what lets the null device time the
    // clip.
    ASSERT_EQ(clip->frameCount(), eager->frameCount());
    // Rounds up because a clip may end partway through a frame: 0.11 s is 6.6 frames, so it still
    // plays after 6 and is over after 7.
    const int frames = static_cast<int>(std::ceil(clip->length() / kFrame));
    engine.Run(frames - 1, kFrame);
    EXPECT_TRUE(s->IsPlaying());
    engine.Run(1, kFrame);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FALSE(clip->samplesMade());
    // Calling samples() is what creates them, so the check that none were made has to come first.
    EXPECT_EQ(clip->samples(), eager->samples());
    EXPECT_TRUE(clip->samplesMade());
}

}  // namespace

namespace {

// Gathers the source's raw field values, before limits are applied, plus its node's position, in
// the form the mixer takes.
VoiceParams FieldsOf(const AudioSource& s) {
    VoiceParams p;
    p.volume = s.volume;
    p.mute = s.mute;
    p.loop = s.loop;
    p.pitch = s.pitch;
    p.pan = s.panStereo;
    p.spatialBlend = s.spatialBlend;
    p.position = s.node()->position();
    p.minDistance = s.minDistance;
    p.maxDistance = s.maxDistance;
    return p;
}

// Uses float equality on purpose: 0.0 and -0.0 count as unchanged, while NaN differs even from
// itself and so is handed over again each time.
bool SameAsHandedBefore(const VoiceParams& a, const VoiceParams& b) {
    return a.volume == b.volume && a.mute == b.mute && a.loop == b.loop && a.pitch == b.pitch &&
           a.pan == b.pan && a.spatialBlend == b.spatialBlend && a.position == b.position &&
           a.minDistance == b.minDistance && a.maxDistance == b.maxDistance;
}

// Compares stored results by bit pattern, the opposite of the float equality above: the sign of
// zero shows up, and identical NaNs match.
std::vector<uint32_t> Bits(const VoiceParams& p) {
    std::vector<uint32_t> out;
    for (float f : {p.volume, p.pitch, p.pan, p.spatialBlend, p.position.x, p.position.y, p.position.z,
                    p.minDistance, p.maxDistance})
        out.push_back(platform::BitCast<uint32_t>(f));
    out.push_back(p.mute);
    out.push_back(p.loop);
    return out;
}

}  // namespace

// Each frame a source's changed settings reach its voice bit for bit as if every setting had been
// handed over again whenever any changed (and the mixer reports the same), through moves, clamped
// and non-finite fields, a zero's sign and the near limit bounding the far one.
TEST_F(AudioSourceTest, ChangedFieldsLeaveTheVoiceAsAWholeHandOverWould) {
    AudioSource* a = Source("dc", false, Vec3(1, 0, 0));
    AudioSource* b = Source("half", false, Vec3(0, 0, 3));
    for (AudioSource* s : {a, b}) {
        s->loop = true;
        s->spatialBlend = 0.5f;
        s->Play();
    }
    // The reference mixer never plays anything; it only receives complete parameter sets, so its
    // stored values show what a whole hand-over would leave.
    Mixer plain;
    const VoiceId plainVoice[2] = {plain.CreateVoice(), plain.CreateVoice()};
    // Keeps the raw values last handed over, not the limited ones the mixer stores, because
    // changes are judged on the fields.
    VoiceParams handed[2] = {FieldsOf(*a), FieldsOf(*b)};
    plain.SetParams(plainVoice[0], handed[0]);
    plain.SetParams(plainVoice[1], handed[1]);

    struct Step {
        const char* label;
        std::function<void(AudioSource&, AudioSource&)> change;
    };
    // Steps build on one another and their order matters: "still not a number" relies on the NaN
    // set just before it, and "far alone" on the near limit of 50.
    const Step steps[] = {
        {"nothing", [](AudioSource&, AudioSource&) {}},
        {"moved",
         [](AudioSource& x, AudioSource&) {
             x.node()->SetPosition({2, 0, 0});
         }},
        {"quieter", [](AudioSource& x, AudioSource&) { x.volume = 0.0f; }},
        {"negative zero alone", [](AudioSource& x, AudioSource&) { x.volume = -0.0f; }},
        {"negative zero and a move",
         [](AudioSource& x, AudioSource&) {
             // The volume has been -0.0 since the previous step, where it compared equal to 0.0
             // and was not sent. The move forces a hand-over, and the new sign goes along with it.
             x.node()->SetPosition({3, 0, 0});
         }},
        {"clamped",
         [](AudioSource& x, AudioSource& y) {
             x.pitch = 9.0f;
             y.panStereo = -3.0f;
             y.spatialBlend = 2.0f;
         }},
        {"near past far",
         [](AudioSource& x, AudioSource&) {
             // A near limit of 50 exceeds the far limit of 20, so the far one has to be raised to
             // meet it.
             x.minDistance = 50.0f;
             x.maxDistance = 20.0f;
         }},
        {"far alone", [](AudioSource& x, AudioSource&) { x.maxDistance = 60.0f; }},
        {"near alone", [](AudioSource& x, AudioSource&) { x.minDistance = 70.0f; }},
        {"not a number", [](AudioSource&, AudioSource& y) { y.volume = NAN; }},
        {"still not a number", [](AudioSource&, AudioSource&) {}},
        {"infinite pitch",
         [](AudioSource&, AudioSource& y) {
             y.volume = 0.25f;
             y.pitch = INFINITY;
         }},
        {"infinite pitch and a move",
         [](AudioSource&, AudioSource& y) {
             // Infinity equals itself, so an unchanged infinite pitch is not sent again; the move
             // sends it along once more, and a warning about it must then repeat in both mixers
             // alike.
             y.node()->SetPosition({0, 1, 3});
         }},
        {"infinite pitch alone", [](AudioSource&, AudioSource&) {}},
        {"mute and loop",
         [](AudioSource& x, AudioSource& y) {
             x.mute = true;
             y.loop = false;
             y.pitch = 0.5f;
         }},
        {"both moved",
         [](AudioSource& x, AudioSource& y) {
             x.node()->SetPosition({-1, 0, 0});
             y.node()->SetPosition({0, 0, -3});
             x.panStereo = 0.25f;
         }},
    };
    for (const Step& step : steps) {
        step.change(*a, *b);
        size_t warned = 0, plainWarned = 0;
        {
            // Each side gets its own capture, read before its scope closes, so the messages of the
            // frame and of the reference are counted apart.
            LogCapture log;
            engine.Frame(kFrame);
            warned = log.lines().size();
        }
        {
            LogCapture log;
            AudioSource* sources[2] = {a, b};
            for (int i = 0; i < 2; ++i) {
                const VoiceParams now = FieldsOf(*sources[i]);
                // Leaves the reference untouched when nothing differs; otherwise the full set is
                // passed, including the fields that stayed the same.
                if (SameAsHandedBefore(now, handed[i])) continue;
                plain.SetParams(plainVoice[i], now);
                handed[i] = now;
            }
            plainWarned = log.lines().size();
        }
        EXPECT_EQ(warned, plainWarned) << step.label;
        EXPECT_EQ(Bits(audio().mixer().params(a->voice())), Bits(plain.params(plainVoice[0]))) << step.label;
        EXPECT_EQ(Bits(audio().mixer().params(b->voice())), Bits(plain.params(plainVoice[1]))) << step.label;
    }
    // The fields hold near 70 and far 60, and the voice ends with 70 for both, since the far limit
    // may not lie below the near one.
    EXPECT_EQ(audio().mixer().params(a->voice()).minDistance, 70.0f);
    EXPECT_EQ(audio().mixer().params(a->voice()).maxDistance, 70.0f);
    EXPECT_EQ(audio().mixer().params(b->voice()).pitch, 0.5f);
}
