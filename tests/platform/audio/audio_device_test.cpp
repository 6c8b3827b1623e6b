#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_test_util.h"
#include "platform/audio/null_audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/core/log.h"

using namespace platform;
using namespace audiotest;

namespace {

TEST(NullAudioDevice, AdvancesByFrameTimeCarryingFractions) {
    Mixer mixer(44100);
    NullAudioDevice device(48000);
    ASSERT_TRUE(device.Open(mixer));
    EXPECT_EQ(mixer.sampleRate(), 48000);  // the device decides
    // 1/60 s at 48 kHz is 800 frames; 1/144 s is 333.33 frames, so fractions must carry.
    for (int i = 0; i < 60; ++i) device.Update(1.0 / 60.0);
    EXPECT_EQ(device.framesAdvanced(), 48000u);
    for (int i = 0; i < 144; ++i) device.Update(1.0 / 144.0);
    EXPECT_NEAR(static_cast<double>(device.framesAdvanced()), 96000.0, 1.0);
}

// Headless, a clip plays exactly as long as it would on a sound card.
TEST(NullAudioDevice, OneShotEndsWhenItsLengthHasPassed) {
    Mixer mixer;
    NullAudioDevice device;
    device.Open(mixer);
    VoiceId id = mixer.CreateVoice();
    mixer.SetClip(id, Constant(0.5f, 24000));  // half a second
    VoiceParams fast;
    VoiceId twice = mixer.CreateVoice();
    mixer.SetClip(twice, Constant(0.5f, 24000));
    fast.pitch = 2.0f;  // a quarter of a second
    mixer.SetParams(twice, fast);
    mixer.Play(id);
    mixer.Play(twice);
    int frames = 0;
    int twiceEndedAt = -1;
    while (mixer.IsPlaying(id) && frames < 1000) {
        device.Update(1.0 / 60.0);
        ++frames;
        if (twiceEndedAt < 0 && !mixer.IsPlaying(twice)) twiceEndedAt = frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(twiceEndedAt, 15);
}

TEST(NullAudioDevice, BadFrameTimeIsIgnoredAndClosedDeviceDoesNothing) {
    Mixer mixer;
    NullAudioDevice device;
    device.Update(1.0);  // not open: no mixer to advance
    EXPECT_EQ(device.framesAdvanced(), 0u);
    device.Open(mixer);
    LogCapture log;
    device.Update(-1.0);
    device.Update(NAN);
    EXPECT_EQ(log.Count("frame time"), 2u);
    EXPECT_EQ(device.framesAdvanced(), 0u);
    device.Close();
    EXPECT_FALSE(device.isOpen());
}

// SDL's dummy driver runs the real callback thread without a sound card.
TEST(SdlAudioDevice, CallbackPullsFromTheMixer) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mixer mixer;
    VoiceId id = mixer.CreateVoice();
    mixer.SetClip(id, Constant(0.5f, 48000 * 60));
    VoiceParams p;
    p.loop = true;
    mixer.SetParams(id, p);
    mixer.Play(id);

    SdlAudioDevice device(48000, 256);
    ASSERT_TRUE(device.Open(mixer));
    EXPECT_TRUE(device.isOpen());
    // Wait for SDL's thread to ask for a few buffers; the deadline only guards a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (device.buffersMixed() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE(device.buffersMixed(), 3u);
    device.Close();
    EXPECT_FALSE(device.isOpen());
    // Every buffer pulled advanced the voice by one buffer's worth.
    const double expected = static_cast<double>(device.buffersMixed()) * 256 / 48000.0;
    EXPECT_NEAR(mixer.playbackSeconds(id), expected, 1e-6);
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudioDevice, UnknownDriverFailsWithAReason) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer mixer;
    SdlAudioDevice device;
    LogCapture log;
    EXPECT_FALSE(device.Open(mixer));
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(log.Contains("SdlAudioDevice"));
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
