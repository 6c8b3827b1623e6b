// Start-up, headless, in-process: from nothing to a scene active, as the executable does it
// (data folder, settings store, product settings, registered types, content, engine systems),
// then the scene loaded in fixed 1/60 s frames until it is the active one. The scene is
// kStartScene unless VELMOR_BENCH_SCENE names another (e.g. VELMOR_BENCH_SCENE=TraditionalEnv).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kStartScene = "Demo";

std::string BenchScene() {
    const char* s = std::getenv("VELMOR_BENCH_SCENE");
    return s && *s ? s : kStartScene;
}

void BM_StartToSceneActive(benchmark::State& state) {
    const std::string scene = BenchScene();
    SetLogEcho(false);
    const std::string dataDir = (std::filesystem::temp_directory_path() / "velmor-app-bench").string();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dataDir);  // a first start: no saved settings yet
        Application::ResetForTests();
        Application::ResetQuit();
        ClearCurrentNavMesh();
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto engine = std::make_unique<Engine>();
        velmor::AppOptions o;
        o.headless = true;
        o.dataDir = dataDir;
        o.seed = 1;
        std::string error;
        if (!velmor::SetUpRuntime(o, *engine, error)) return state.SkipWithError(error.c_str());
        auto load = engine->LoadSceneAsync(scene);
        for (frames = 0;
             frames < velmor::ScenarioRunner::kMaxLoadFrames && engine->activeSceneName() != scene;
             ++frames) {
            engine->Frame(velmor::ScenarioRunner::kFrame);
            if (load->failed) return state.SkipWithError(("scene " + scene + " did not load").c_str());
        }
        if (engine->activeSceneName() != scene) return state.SkipWithError("the scene never became active");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());

        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetLabel(scene);
    state.counters["frames_to_active"] = frames;
}
BENCHMARK(BM_StartToSceneActive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
