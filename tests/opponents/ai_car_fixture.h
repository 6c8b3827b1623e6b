// Cars for the opponents' tests: a static floor and physics cars with a VehicleController, built
// detached so every field is set before the behaviours are created.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"

namespace opptest {

using namespace platform;

struct CarWorld : ::testing::Test {
    Engine engine;
    Node* ground = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        VehicleController::ResetPackageState();
        engine.System<PhysicsWorld>();
        ground = engine.CreateNode("Ground");
        ground->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>(Vec3(4000, 1, 4000));
    }
    void TearDown() override {
        VehicleController::ResetPackageState();
        SetLogEcho(true);
    }

    // A 1200 kg car: chassis box, four wheel nodes, a VehicleController. `extra` adds components
    // (an AI controller, say) before the car enters the scene.
    template <typename F>
    Node* MakeCar(const std::string& name, Vec3 at, F extra, float yaw = 0.0f) {
        auto n = Node::Create(name);
        n->SetPosition(at);
        if (yaw != 0.0f) n->SetEulerAngles(Vec3(0, yaw, 0));
        auto* rb = n->AddComponent<RigidBody>();
        rb->mass = 1200.0f;
        n->AddComponent<BoxCollider>(Vec3(1.8f, 0.5f, 4.0f))->center = Vec3(0, 0.45f, 0);
        const char* names[] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
        const Vec3 places[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) n->CreateChild(names[i])->SetLocalPosition(places[i]);
        n->AddComponent<VehicleController>();
        extra(*n);
        return engine.activeScene() ? engine.activeScene()->AddRoot(std::move(n))
                                    : engine.CreateScene("Race")->AddRoot(std::move(n));
    }
    Node* MakeCar(const std::string& name, Vec3 at) {
        return MakeCar(name, at, [](Node&) {});
    }

    // A static box (or a trigger) of `size` at `at`.
    Node* Box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
        Node* n = engine.CreateNode(name);
        n->SetPosition(at);
        n->AddComponent<BoxCollider>(size)->isTrigger = trigger;
        return n;
    }

    // Each frame is exactly one physics step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(Time::kPhysicsStep);
    }
};

}  // namespace opptest
