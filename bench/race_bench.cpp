// The real race, headless, on the shipped content: loading a map (its landscape plus the race
// scene on top, navigation mesh included), one fixed 1/60 s frame of a running race with the
// player's car and seven opponents (and the share of it spent stepping the physics world), and a
// whole 3-lap race on map 0 played by the game's autoplay (wall time, frames, peak memory), and
// the CPU cost of a simulated second of racing on each map.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/autoplay.h"
#include "app/runtime.h"
#include "bench/bench_game.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/store/settings_store.h"
#include "race/GameManager.h"
#include "state/MyGlobalValues.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
using VelmorGameSet::MyGlobalValues;

constexpr float kFrame = 1.0f / 60.0f;

// Times the physics world's step from inside real frames: one system runs just before it and
// one just after (the world's order is -100).
double g_physicsSeconds = 0;
long g_physicsSteps = 0;
Clock::time_point g_physicsStart;
struct BeforePhysics : EngineSystem {
    int order() const override { return -101; }
    void OnPhysicsStep(float) override { g_physicsStart = Clock::now(); }
};
struct AfterPhysics : EngineSystem {
    int order() const override { return -99; }
    void OnPhysicsStep(float) override {
        g_physicsSeconds += std::chrono::duration<double>(Clock::now() - g_physicsStart).count();
        ++g_physicsSteps;
    }
};

std::unique_ptr<Engine> NewGame() {
    auto engine = velmor::bench::NewHeadlessGame("velmor-race-bench");
    if (!engine) return nullptr;
    engine->System<BeforePhysics>();
    engine->System<AfterPhysics>();
    velmor::InstallAutoplayDriver(*engine);
    return engine;
}

// The map screen's choice, then the map's landscape; true once the race scene is open.
bool OpenRace(Engine& engine, int map, int laps, int opponents) {
    MyGlobalValues::selectedMap = map;
    MyGlobalValues::totalLaps = laps;
    MyGlobalValues::totalAICars = opponents;
    MyGlobalValues::selectedMode = 0;
    MyGlobalValues::currentSceneName = map == 0 ? "TraditionalEnv" : map == 1 ? "SnowEnv" : "DessertEnv";
    engine.LoadSceneAsync(MyGlobalValues::currentSceneName);
    for (int i = 0; i < 30 && !engine.FindScene("Racing"); ++i) engine.Frame(kFrame);
    return engine.FindScene("Racing") != nullptr;
}

long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// "TraditionalEnv" and the race scene it adds, from the request to the race scene being open.
void BM_LoadTraditionalRace(benchmark::State& state) {
    auto engine = NewGame();
    if (!engine) return state.SkipWithError("runtime set-up failed");
    for (auto _ : state) {
        if (!OpenRace(*engine, 0, 1, 7)) return state.SkipWithError("the race scene did not open");
        state.PauseTiming();
        engine->LoadScene("Gameover");  // the next load replaces the race again
        engine->Frame(kFrame);
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = static_cast<double>(PeakRssMb());
}
BENCHMARK(BM_LoadTraditionalRace)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// One frame of a running race, 30 s in (everyone moving): the player and seven opponents, and
// for comparison the player alone.
void BM_RaceFrame(benchmark::State& state) {
    auto engine = NewGame();
    const int opponents = static_cast<int>(state.range(0));
    if (!engine || !OpenRace(*engine, 0, 3, opponents)) return state.SkipWithError("the race did not open");
    for (int i = 0; i < 30 * 60; ++i) engine->Frame(kFrame);
    if (engine->activeSceneName() != "TraditionalEnv") return state.SkipWithError("the race ended early");
    g_physicsSeconds = 0;
    g_physicsSteps = 0;
    std::vector<double> each;
    each.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine->Frame(kFrame);
        each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    // The median frame, the physics world's time per frame (a 1/60 s frame runs 0.83 steps of
    // 1/50 s), and per step: the median frame runs exactly one step, so frame_over_step is the
    // share of a frame's work that is not the physics world's step.
    const double median = each[each.size() / 2];
    const double step = g_physicsSteps > 0 ? g_physicsSeconds * 1e3 / static_cast<double>(g_physicsSteps) : 0.0;
    state.counters["median_frame_ms"] = median;
    state.counters["physics_ms"] = g_physicsSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["physics_step_ms"] = step;
    state.counters["frame_over_step"] = step > 0 ? median / step : 0.0;
}
BENCHMARK(BM_RaceFrame)
    ->ArgName("opponents")
    ->Arg(7)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// A whole 3-lap race on map 0 against seven opponents, from the landscape load to the results.
void BM_ThreeLapRace(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = NewGame();
        if (!engine) return state.SkipWithError("runtime set-up failed");
        const auto t0 = Clock::now();
        if (!OpenRace(*engine, 0, 3, 7)) return state.SkipWithError("the race did not open");
        int frames = 0;
        const int limit = 60 * 60 * 8;
        while (engine->activeSceneName() != "Gameover" && frames < limit) {
            engine->Frame(kFrame);
            ++frames;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        if (frames >= limit) return state.SkipWithError("the race did not finish");
        state.SetIterationTime(wall);
        state.counters["frames"] = frames;
        state.counters["game_s"] = engine->time();
        state.counters["position"] = MyGlobalValues::positionStatus;
    }
    state.counters["peak_rss_mb"] = static_cast<double>(PeakRssMb());
}
BENCHMARK(BM_ThreeLapRace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a simulated second of racing costs on each map: a 3-lap race against seven opponents,
// timed in CPU time from the race scene being open to the results (the load is left out, it is
// BM_LoadTraditionalRace's), so the maps compare by their races alone.
void BM_RaceCostPerMap(benchmark::State& state) {
    const int map = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto engine = NewGame();
        if (!engine) return state.SkipWithError("runtime set-up failed");
        if (!OpenRace(*engine, map, 3, 7)) return state.SkipWithError("the race did not open");
        const double game0 = engine->time();
        const double cpu0 = ThreadCpuSeconds();
        int frames = 0;
        const int limit = 60 * 60 * 8;
        while (engine->activeSceneName() != "Gameover" && frames < limit) {
            engine->Frame(kFrame);
            ++frames;
        }
        const double cpu = ThreadCpuSeconds() - cpu0;
        if (frames >= limit) return state.SkipWithError("the race did not finish");
        state.SetIterationTime(cpu);
        const double game = engine->time() - game0;
        state.counters["game_s"] = game;
        state.counters["cpu_ms_per_game_s"] = game > 0 ? cpu * 1e3 / game : 0.0;
    }
}
BENCHMARK(BM_RaceCostPerMap)
    ->ArgName("map")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
