// Start-up, headless, in-process: from nothing to a scene active, as the executable does it
// (data folder, settings store, product settings, registered types, content, engine systems),
// then fixed 1/60 s frames until the target scene is the active one. By default the game's own
// front door: "SplashB" loaded, its five seconds of splash played, until "Menu" is active.
// VELMOR_BENCH_SCENE names another scene to load and wait for (e.g. TraditionalEnv).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "bench/bench_folder.h"
#include "platform/ads/ad_network.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kStartScene = "SplashB";
constexpr const char* kTargetScene = "Menu";
constexpr int kMaxFrames = 1200;  // 20 s of frames

struct Route {
    std::string load;
    std::string target;
};

Route BenchRoute() {
    const char* s = std::getenv("VELMOR_BENCH_SCENE");
    if (s && *s) return {s, s};
    return {kStartScene, kTargetScene};
}

void BM_StartToSceneActive(benchmark::State& state) {
    const Route route = BenchRoute();
    SetLogEcho(false);
    const std::string dataDir = velmor::bench::BenchFolder("velmor-app-bench").string();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dataDir);  // a first start: no saved settings yet
        Application::ResetForTests();
        Application::ResetQuit();
        ClearCurrentNavMesh();
        AdNetwork::ResetInstance();
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto engine = std::make_unique<Engine>();
        velmor::AppOptions o;
        o.headless = true;
        o.dataDir = dataDir;
        o.seed = 1;
        std::string error;
        if (!velmor::SetUpRuntime(o, *engine, error)) return state.SkipWithError(error.c_str());
        auto load = engine->LoadSceneAsync(route.load);
        for (frames = 0; frames < kMaxFrames && engine->activeSceneName() != route.target; ++frames) {
            engine->Frame(velmor::ScenarioRunner::kFrame);
            if (load->failed) return state.SkipWithError(("scene " + route.load + " did not load").c_str());
        }
        if (engine->activeSceneName() != route.target) return state.SkipWithError("the scene never became active");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());

        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetLabel(route.load == route.target ? route.load : route.load + " to " + route.target);
    state.counters["frames_to_active"] = frames;
}
BENCHMARK(BM_StartToSceneActive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
