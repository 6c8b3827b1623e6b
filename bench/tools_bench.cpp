// Breakable glass: what building a pane costs when its level loads (50 hidden splinters with
// meshes, hulls and bodies), and the frame in which it breaks against a frame without.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_renderer.h"
#include "tools/BreakGlass.h"

namespace {

using namespace platform;
using VelmorGameSet::BreakGlass;

struct World {
    Engine engine;
    World() {
        SetLogEcho(false);
        Random::Seed(3);
        engine.CreateScene("Bench");
        Node* ground = engine.CreateNode("Ground");
        ground->SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->size = Vec3(200, 1, 200);
        engine.Run(2);
    }
    BreakGlass* Pane() {
        Node* pane = engine.CreateNode("Pane");
        pane->SetPosition(Vec3(0, 1.5f, 10));
        pane->SetLocalScale(Vec3(3, 2.5f, 1));
        auto* r = pane->AddComponent<MeshRenderer>();
        r->primitive = "Box";
        r->size = Vec3(1, 1, 0.02f);
        pane->AddComponent<BoxCollider>()->isTrigger = true;
        pane->AddComponent<AudioSource>()->playOnEnable = false;
        auto glass = std::make_unique<BreakGlass>();
        glass->SetEnabled(false);
        glass->layer = 13;
        BreakGlass* raw = glass.get();
        pane->AttachComponent(std::move(glass));  // the splinters are built here
        return raw;
    }
};

void BM_BuildPaneAtLoad(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        BreakGlass* g = w.Pane();
        benchmark::DoNotOptimize(g);
        state.PauseTiming();
        Engine::Destroy(g->node());
        w.engine.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildPaneAtLoad)->Unit(benchmark::kMillisecond);

// arg 1: the pane breaks in the timed frame; arg 0: the same frame with the pane whole.
void BM_FrameOfTheBreak(benchmark::State& state) {
    World w;
    const bool breaks = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        BreakGlass* g = w.Pane();
        w.engine.Frame();
        state.ResumeTiming();
        if (breaks) g->SetEnabled(true);
        w.engine.Frame();
        state.PauseTiming();
        Engine::Destroy(g->node());
        for (const auto& s : g->splinters)
            if (Node* n = s.get()) Engine::Destroy(n);
        w.engine.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameOfTheBreak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
