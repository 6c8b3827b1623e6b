// A car on flat ground: a static floor, a 1200 kg body with a chassis box and four wheel nodes,
// and a VehicleController driven from code unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicletest {

using namespace platform;

struct CarOnFlatGround : ::testing::Test {
    Engine engine;
    Node* ground = nullptr;
    Node* car = nullptr;
    RigidBody* body = nullptr;
    VehicleController* vc = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        VehicleController::ResetPackageState();
        engine.System<PhysicsWorld>();
        // Tiles rather than one huge box: ray casts against very large boxes lose precision.
        ground = engine.CreateNode("Ground");
        for (int x = -1; x <= 1; ++x)
            for (int z = -3; z <= 5; ++z) {
                Node* tile = engine.CreateNode("Tile", ground);
                tile->SetPosition({200.0f * x, -0.5f, 200.0f * z});
                tile->AddComponent<BoxCollider>(Vec3(200, 1, 200));
            }
        NewCar();
    }
    // Replaces the car with a fresh one at the start (table tests run one case per car).
    void NewCar() {
        VehicleController::ResetPackageState();  // hooks may point at a finished case's locals
        if (car) {
            Engine::Destroy(car);
            engine.Frame();
        }
        car = MakeCar("Car", {0, 0.6f, 0});
        body = car->GetComponent<RigidBody>();
        vc = car->GetComponent<VehicleController>();
    }
    void TearDown() override {
        InputFeed::ReleaseAll();
        VehicleController::ResetPackageState();
        SetLogEcho(true);
    }

    // A detached car, so every field is set before the controller is created.
    Node* MakeCar(const std::string& name, Vec3 at, bool external = true) {
        auto n = Node::Create(name);
        n->SetPosition(at);
        auto* rb = n->AddComponent<RigidBody>();
        rb->mass = 1200.0f;
        rb->angularDrag = 0.05f;
        n->AddComponent<BoxCollider>(Vec3(1.8f, 0.5f, 4.0f))->center = Vec3(0, 0.45f, 0);
        const char* names[] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
        const Vec3 places[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) n->CreateChild(names[i])->SetLocalPosition(places[i]);
        auto* c = n->AddComponent<VehicleController>();
        c->externalInput = external;
        return engine.activeScene() ? engine.activeScene()->AddRoot(std::move(n))
                                    : engine.CreateScene("Test")->AddRoot(std::move(n));
    }

    void Seconds(float s) { engine.RunFor(s); }
    // Runs `s` seconds, calling `each` after every frame.
    template <typename F>
    void Seconds(float s, F each) {
        const int frames = static_cast<int>(s * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            engine.Frame();
            each();
        }
    }
    // Heading of the car in degrees, positive to the right of +Z.
    float Heading() const {
        const Vec3 f = car->forward();
        return std::atan2(f.x, f.z) * math::kRad2Deg;
    }
};

}  // namespace vehicletest
