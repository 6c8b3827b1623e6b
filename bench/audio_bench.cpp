// Mixing cost: 32 playing sources into one 10 ms stereo buffer (480 frames at 48 kHz), the
// way SDL's audio thread asks for it. The mix of sources resembles a race: looping engine
// notes at assorted pitches, placed in 3D, plus skids, music and one-shots.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/clip_library.h"
#include "platform/audio/clip_synth.h"
#include "platform/audio/mixer.h"

namespace {

void SetUpRace(platform::Mixer& mixer, const platform::ClipLibrary& lib, int sources) {
    const char* names[] = {"engine", "engine", "engine", "skid", "music_loop", "whoosh", "beep", "click"};
    for (int i = 0; i < sources; ++i) {
        platform::VoiceId id = mixer.CreateVoice();
        mixer.SetClip(id, lib.Find(names[i % 8]));
        platform::VoiceParams p;
        p.loop = true;  // keep every source playing for the whole run
        p.pitch = 0.6f + 0.07f * static_cast<float>(i);
        p.volume = 0.5f;
        p.spatialBlend = (i % 4) * 0.25f;
        p.position = {static_cast<float>(i % 7) * 3.0f - 9.0f, 0.0f, static_cast<float>(i) * 2.0f};
        mixer.SetParams(id, p);
        mixer.Play(id);
    }
    mixer.SetListener({{0, 1, 0}, {1, 0, 0}});
}

void BM_Mix(benchmark::State& state) {
    platform::ClipLibrary lib;
    platform::RegisterSynthesisedClips(lib);
    platform::Mixer mixer(48000);
    const int sources = static_cast<int>(state.range(0));
    const size_t frames = static_cast<size_t>(state.range(1));
    SetUpRace(mixer, lib, sources);
    std::vector<float> out(frames * platform::Mixer::kChannels);
    for (auto _ : state) {
        mixer.Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (mixer.playingCount() != static_cast<size_t>(sources)) state.SkipWithError("a source stopped");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_Mix)->Args({32, 480})->Args({32, 512})->Args({8, 480})->Args({64, 480})->Unit(
    benchmark::kMicrosecond);

// The headless device's per-frame cost.
void BM_Advance(benchmark::State& state) {
    platform::ClipLibrary lib;
    platform::RegisterSynthesisedClips(lib);
    platform::Mixer mixer(48000);
    SetUpRace(mixer, lib, 32);
    for (auto _ : state) mixer.Advance(800);
}
BENCHMARK(BM_Advance)->Unit(benchmark::kMicrosecond);

}  // namespace
