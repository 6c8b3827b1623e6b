// Per-frame engine cost: idle behaviours, running routines and the systems' hooks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

using namespace platform;

namespace {

struct Idle : Behaviour {};

void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine.CreateNode("n" + std::to_string(i))->AddComponent<Idle>();
    engine.Frame();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(1000);

struct Spinner : Behaviour {
    int ticks = 0;
    Routine Spin() {
        while (true) {
            co_await NextFrame();
            ++ticks;
        }
    }
    void OnStart() override { StartRoutine(Spin()); }
};

void BM_FrameWithRunningRoutines(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) engine.CreateNode("r" + std::to_string(i))->AddComponent<Spinner>();
    engine.Frame();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWithRunningRoutines)->Arg(100);

// A frame's walks over the engine systems as a race has them: a dozen systems, each with one or
// two of the five per-frame hooks, and a lookup of two of them by type.
template <int N>
struct Hooked : EngineSystem {
    int order() const override { return N; }
    int calls = 0;
};
template <int N>
struct Begins : Hooked<N> {
    void OnFrameBegin(float) override { ++this->calls; }
};
template <int N>
struct Lates : Hooked<N> {
    void OnAfterLateUpdate() override { ++this->calls; }
};

void BM_FrameWithSystems(benchmark::State& state) {
    Engine engine;
    engine.System<Begins<0>>();
    engine.System<Begins<1>>();
    engine.System<Lates<2>>();
    engine.System<Lates<3>>();
    engine.System<Hooked<4>>();
    engine.System<Hooked<5>>();
    engine.System<Hooked<6>>();
    engine.System<Hooked<7>>();
    engine.System<Hooked<8>>();
    engine.System<Hooked<9>>();
    engine.System<Hooked<10>>();
    engine.System<Hooked<11>>();
    engine.Frame();
    size_t found = 0;
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        found += engine.FindSystem<Lates<3>>() != nullptr;
        found += engine.FindSystem<Hooked<9>>() != nullptr;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FrameWithSystems);

// Finding the few components of one type (a race's opponents) among many others.
struct Wanted : Behaviour {};

void BM_FindComponentsOfAType(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Node* node = engine.CreateNode("n" + std::to_string(i));
        if (i % 125 == 0)
            node->AddComponent<Wanted>();
        else
            node->AddComponent<Idle>();
    }
    engine.Frame();
    size_t found = 0;
    for (auto _ : state) found += engine.FindComponents<Wanted>().size();
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindComponentsOfAType)->Arg(1000);

// Seven cars under a group node, each with eight parts, placed in world space every frame (as
// path followers do) and a part of each read back (as the physics sync does).
void BM_PlaceCarsUnderAGroup(benchmark::State& state) {
    auto group = Node::Create("Cars");
    std::vector<Node*> cars, parts;
    for (int i = 0; i < 7; ++i) {
        Node* car = group->CreateChild("Car" + std::to_string(i));
        for (int k = 0; k < 8; ++k)
            car->CreateChild("Part" + std::to_string(k))->SetLocalPosition(Vec3(k, 0.5f, 1));
        cars.push_back(car);
        parts.push_back(car->GetChild(3));
    }
    float t = 0;
    float sum = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (size_t i = 0; i < cars.size(); ++i) {
            const float a = t + static_cast<float>(i);
            cars[i]->SetPositionAndRotation(Vec3(std::sin(a) * 50, 1, std::cos(a) * 50),
                                            math::FromEuler(Vec3(0, a * 57.3f, 0)));
        }
        for (Node* part : parts) sum += part->position().x;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlaceCarsUnderAGroup);

void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
