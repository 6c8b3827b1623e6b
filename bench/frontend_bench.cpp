// The menu screens on the shipped content, headless: loading "VehicleSelection" and
// "MapSelection" of the newer menus, "MainMenu", "Garage" and the level list "LevelSelection" of
// the older ones (parse, build, enter with the lifecycle, and the screen's first frame; the level
// list also lays its two card rows out): the first load in a fresh runtime, and then each
// replacing another as the player going back and forth does. Target: 30 ms each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "app/runtime.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace platform;

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Engine> NewGame() {
    SetLogEcho(false);
    Application::ResetForTests();
    Application::ResetQuit();
    ClearCurrentNavMesh();
    auto engine = std::make_unique<Engine>();
    velmor::AppOptions o;
    o.headless = true;
    o.dataDir = (std::filesystem::temp_directory_path() / "velmor-frontend-bench").string();
    std::filesystem::remove_all(o.dataDir);
    o.seed = 1;
    std::string error;
    if (!velmor::SetUpRuntime(o, *engine, error)) return nullptr;
    return engine;
}

// From the load request to the end of the screen's first frame; the other screen is open before.
void LoadScreen(benchmark::State& state, const char* scene, const char* other) {
    auto engine = NewGame();
    if (!engine) return state.SkipWithError("runtime set-up failed");
    for (auto _ : state) {
        state.PauseTiming();
        if (!engine->LoadScene(other)) return state.SkipWithError("the other screen did not load");
        engine->Frame(kFrame);
        state.ResumeTiming();
        if (!engine->LoadScene(scene)) return state.SkipWithError("the screen did not load");
        engine->Frame(kFrame);
        if (UiSystem* ui = UiSystem::Current()) ui->Layout();
    }
    state.counters["components"] = static_cast<double>(engine->componentCount());
}

// The first load in a fresh runtime: the scene file is read and compiled too.
void FirstLoad(benchmark::State& state, const char* scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = NewGame();
        if (!engine) return state.SkipWithError("runtime set-up failed");
        state.ResumeTiming();
        if (!engine->LoadScene(scene)) return state.SkipWithError("the screen did not load");
        engine->Frame(kFrame);
        if (UiSystem* ui = UiSystem::Current()) ui->Layout();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

void BM_FirstLoadVehicleSelection(benchmark::State& state) {
    FirstLoad(state, "VehicleSelection");
}
void BM_FirstLoadMapSelection(benchmark::State& state) {
    FirstLoad(state, "MapSelection");
}
BENCHMARK(BM_FirstLoadVehicleSelection)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_FirstLoadLevelSelection(benchmark::State& state) {
    FirstLoad(state, "LevelSelection");
}
BENCHMARK(BM_FirstLoadMapSelection)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstLoadLevelSelection)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadVehicleSelection(benchmark::State& state) {
    LoadScreen(state, "VehicleSelection", "MapSelection");
}
void BM_LoadMapSelection(benchmark::State& state) {
    LoadScreen(state, "MapSelection", "VehicleSelection");
}

BENCHMARK(BM_LoadVehicleSelection)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
void BM_LoadLevelSelection(benchmark::State& state) {
    LoadScreen(state, "LevelSelection", "MapSelection");
}
BENCHMARK(BM_LoadMapSelection)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LoadLevelSelection)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_FirstLoadMainMenu(benchmark::State& state) {
    FirstLoad(state, "MainMenu");
}
void BM_FirstLoadGarage(benchmark::State& state) {
    FirstLoad(state, "Garage");
}
BENCHMARK(BM_FirstLoadMainMenu)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstLoadGarage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadMainMenu(benchmark::State& state) {
    LoadScreen(state, "MainMenu", "Garage");
}
void BM_LoadGarage(benchmark::State& state) {
    LoadScreen(state, "Garage", "MainMenu");
}
BENCHMARK(BM_LoadMainMenu)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LoadGarage)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
