// Cost of one physics step with a field of cars driving on flat ground: the four suspension
// rays per car, the tyre forces and Bullet's own step, as a race with computer cars has them.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

using namespace platform;

void BuildField(Engine& engine, int cars) {
    engine.System<PhysicsWorld>();
    Scene* scene = engine.CreateScene("Bench");
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 5; ++z) {
            auto tile = Node::Create("Tile");
            tile->SetPosition({200.0f * x, -0.5f, 200.0f * z});
            tile->AddComponent<BoxCollider>(Vec3(200, 1, 200));
            scene->AddRoot(std::move(tile));
        }
    for (int i = 0; i < cars; ++i) {
        auto n = Node::Create("Car" + std::to_string(i));
        n->SetPosition({static_cast<float>(i % 6) * 30.0f - 75.0f, 0.6f, static_cast<float>(i / 6) * 30.0f});
        auto* rb = n->AddComponent<RigidBody>();
        rb->mass = 1200.0f;
        n->AddComponent<BoxCollider>(Vec3(1.8f, 0.5f, 4.0f))->center = Vec3(0, 0.45f, 0);
        auto* vc = n->AddComponent<VehicleController>();
        vc->externalInput = true;
        // Circling at 40 km/h keeps the field on the ground however long the run.
        vc->throttleInput = 0.5f;
        vc->steerInput = i % 2 ? 1.0f : -1.0f;
        vc->highSpeedSteerAngle = 20.0f;
        vc->maxSpeed = 40.0f;
        scene->AddRoot(std::move(n));
    }
}

void BM_PhysicsStepWithCars(benchmark::State& state) {
    SetLogEcho(false);
    const int cars = static_cast<int>(state.range(0));
    Engine engine;
    BuildField(engine, cars);
    engine.RunFor(1.0);                                     // settled on their springs and rolling
    for (auto _ : state) engine.Frame(Time::kPhysicsStep);  // one physics step per frame
    state.SetItemsProcessed(state.iterations() * cars);
    state.counters["cars"] = cars;
}
BENCHMARK(BM_PhysicsStepWithCars)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
