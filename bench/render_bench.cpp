// The race as the window draws it, under a private X server (Mesa's software GL, so the figures
// compare runs on one machine, not phones): one frame of a running race on each map, stepped and
// drawn, with the content's textured materials and with the landscape in its plain colours; and
// the GPU memory of the textures after the menus and after each race map has loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/overlay.h"
#include "app/runtime.h"
#include "bench/bench_game.h"
#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/render/material_library.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/test_display.h"
#include "state/MyGlobalValues.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
using VelmorGameSet::MyGlobalValues;

constexpr float kFrame = 1.0f / 60.0f;

// One window for the whole program: closing the last one unloads the GL driver.
Renderer* Window() {
    static Renderer* r = []() -> Renderer* {
        if (!velmor_test::TestDisplay::Ensure().empty()) return nullptr;
        RendererOptions o;
        o.window.width = 1280;
        o.window.height = 800;
        o.window.hidden = true;
        Renderer* made = Renderer::Create(o).release();
        if (made) velmor::LoadContentTextures(*made, velmor::AppOptions{});
        return made;
    }();
    return r;
}

// A headless game drawing through the window, as the window app does each frame.
std::unique_ptr<Engine> NewDrawnGame(Renderer& r) {
    auto engine = velmor::bench::NewHeadlessGame("velmor-render-bench");
    if (!engine) return nullptr;
    velmor::InstallAutoplayDriver(*engine);
    RenderSystem* rs = RenderSystem::Ensure();
    rs->Attach(&r);
    rs->SetOverlay([&r](Frame& f) { velmor::DrawUi(r, f); });
    engine->SetRendering(true);
    Application::SetResolution(r.width(), r.height(), false);
    return engine;
}

void Step(Engine& engine) {
    engine.Frame(kFrame);
    if (RenderSystem* rs = RenderSystem::Current()) rs->Present(true);
}

bool OpenRace(Engine& engine, int map) {
    MyGlobalValues::selectedMap = map;
    MyGlobalValues::totalLaps = 3;
    MyGlobalValues::totalAICars = 7;
    MyGlobalValues::selectedMode = 0;
    MyGlobalValues::currentSceneName = map == 0 ? "TraditionalEnv" : map == 1 ? "SnowEnv" : "DessertEnv";
    engine.LoadSceneAsync(MyGlobalValues::currentSceneName);
    for (int i = 0; i < 30 && !engine.FindScene("Racing"); ++i) Step(engine);
    return engine.FindScene("Racing") != nullptr;
}

// Without the materials every mesh draws its own colour: the look before the maps named them.
void UseContentMaterials(bool on) {
    MaterialLibrary lib;
    lib.LoadDirectory(std::string(VELMOR_CONTENT_DIR) + "/materials");
    if (on) {
        lib.Register();
        return;
    }
    for (const std::string& name : lib.Names()) Assets::Add<Material>(name, nullptr);
}

// A frame 10 s into a race against seven opponents: the game's step and the drawing it shows.
void BM_DrawnRaceFrame(benchmark::State& state) {
    Renderer* r = Window();
    if (!r) return state.SkipWithError("no X server or no OpenGL 3.3 context");
    const int map = static_cast<int>(state.range(0));
    const bool textured = state.range(1) != 0;
    auto engine = NewDrawnGame(*r);
    if (!engine) return state.SkipWithError("runtime set-up failed");
    UseContentMaterials(textured);
    if (!OpenRace(*engine, map)) return state.SkipWithError("the race did not open");
    for (int i = 0; i < 10 * 60; ++i) Step(*engine);
    std::vector<double> each;
    each.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Step(*engine);
        each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    state.counters["median_frame_ms"] = each[each.size() / 2];
    RenderSystem::Current()->Attach(nullptr);
    engine.reset();
    UseContentMaterials(true);
}
BENCHMARK(BM_DrawnRaceFrame)
    ->ArgNames({"map", "textured"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// GPU memory of the textures once the menus and then each race map have loaded and drawn.
void BM_TextureMemory(benchmark::State& state) {
    Renderer* r = Window();
    if (!r) return state.SkipWithError("no X server or no OpenGL 3.3 context");
    for (auto _ : state) {
        auto engine = NewDrawnGame(*r);
        if (!engine) return state.SkipWithError("runtime set-up failed");
        engine->LoadScene("Menu");
        for (int i = 0; i < 10; ++i) Step(*engine);
        state.counters["menu_bytes"] = static_cast<double>(r->textureBytes());
        for (int map = 0; map < 3; ++map) {
            if (!OpenRace(*engine, map)) return state.SkipWithError("the race did not open");
            for (int i = 0; i < 10; ++i) Step(*engine);
            state.counters["map" + std::to_string(map) + "_bytes"] = static_cast<double>(r->textureBytes());
        }
        RenderSystem::Current()->Attach(nullptr);
    }
}
BENCHMARK(BM_TextureMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
