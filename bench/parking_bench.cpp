// The parking scene, headless, on the shipped content: loading "Parking" with a level built (from
// the request to the car standing on the start line), one fixed 1/60 s frame of a level being
// driven by the parking driver, and all ten levels parked one after another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/parking_driver.h"
#include "app/runtime.h"
#include "bench/bench_game.h"
#include "parking/ParkingGameManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "state/MyGlobalValues.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
using VelmorGameSet::MyGlobalValues;
using VelmorGameSet::ParkingGameManager;

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Engine> NewGame() {
    auto engine = velmor::bench::NewHeadlessGame("velmor-parking-bench");
    if (!engine) return nullptr;
    MyGlobalValues::isRacingMode = false;
    return engine;
}

// Loads "Parking" on `level`; true once the new manager has put its car on the start line.
bool OpenParking(Engine& engine, int level) {
    MyGlobalValues::selectedMap = level;
    const ParkingGameManager* old = ParkingGameManager::Instance.get();
    engine.LoadSceneAsync("Parking");
    for (int i = 0; i < 120; ++i) {
        engine.Frame(kFrame);
        const ParkingGameManager* m = ParkingGameManager::Instance.get();
        if (m && m != old && m->player) return true;
    }
    return false;
}

void BM_LoadParking(benchmark::State& state) {
    auto engine = NewGame();
    if (!engine) return state.SkipWithError("runtime set-up failed");
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state)
        if (!OpenParking(*engine, level)) return state.SkipWithError("the parking scene did not open");
}
BENCHMARK(BM_LoadParking)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// One frame 3 s into a level while the driver parks (the car moving, hurdles and fans live).
void BM_ParkingFrame(benchmark::State& state) {
    auto engine = NewGame();
    const int level = static_cast<int>(state.range(0));
    if (!engine) return state.SkipWithError("runtime set-up failed");
    velmor::InstallParkingDriver(*engine);
    if (!OpenParking(*engine, level)) return state.SkipWithError("the parking scene did not open");
    for (int i = 0; i < 3 * 60; ++i) engine->Frame(kFrame);
    std::vector<double> each;
    each.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine->Frame(kFrame);
        each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    state.counters["median_frame_ms"] = each[each.size() / 2];
}
BENCHMARK(BM_ParkingFrame)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(9)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The ten levels, each loaded and parked by the driver.
void BM_ParkAllLevels(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = NewGame();
        if (!engine) return state.SkipWithError("runtime set-up failed");
        const auto t0 = Clock::now();
        int won = 0;
        double game = 0;
        for (int level = 0; level < 10; ++level) {
            const velmor::ParkingDrive d = velmor::DriveParkingLevel(*engine, level, 90.0);
            won += d.won && d.hits == 0 ? 1 : 0;
            game += d.seconds;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["parked"] = won;
        state.counters["game_s"] = game;
    }
}
BENCHMARK(BM_ParkAllLevels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
