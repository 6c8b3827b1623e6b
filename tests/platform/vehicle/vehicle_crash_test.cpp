// Crashes on real physics: a car that meets a wall at speed slides along it and stays on its
// wheels; a car knocked over is told apart from one on its wheels; in the air it stops spinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace vehicletest {
namespace {

struct CarAndWall : CarOnFlatGround {
    Node* wall = nullptr;
    // A long wall beside the road, 8 m high, its face at x = 6, with the collider's material.
    void BuildWall(float friction) {
        wall = engine.CreateNode("Wall");
        wall->SetPosition({7.5f, 4.0f, 300.0f});
        auto* box = wall->AddComponent<BoxCollider>(Vec3(3, 8, 800));
        box->friction = friction;
        engine.Frame();
    }
    // The car heading `angle` degrees into the wall at `kmh`.
    void Launch(float angle, float kmh) {
        car->SetPositionAndRotation({0, 0.6f, 0}, math::FromEuler(Vec3(0, angle, 0)));
        vc->maxSpeed = 320.0f;
        vc->fullThrottle = true;
        engine.Frame();
        body->SetVelocity(car->forward() * (kmh / 3.6f));
    }
};

TEST_F(CarAndWall, GlancingHitAtTwoHundredSlidesAlongTheWallUpright) {
    struct Case {
        float angle;
    };
    for (Case c : {Case{12.0f}, Case{25.0f}, Case{40.0f}}) {
        SCOPED_TRACE(c.angle);
        NewCar();
        if (!wall) BuildWall(0.05f);
        Launch(c.angle, 200.0f);
        float lowestUp = 1.0f, highest = 0.0f, slowestAlong = 1e9f;
        bool touched = false;
        Seconds(2.0f, [&] {
            lowestUp = std::min(lowestUp, car->up().y);
            highest = std::max(highest, car->position().y);
            if (car->position().x > 4.0f) touched = true;
            if (touched) slowestAlong = std::min(slowestAlong, body->velocity().z * 3.6f);
        });
        EXPECT_TRUE(touched) << "the car never reached the wall";
        EXPECT_GT(lowestUp, 0.8f) << "tipped over";
        EXPECT_LT(highest, 2.0f) << "launched into the air";
        EXPECT_GE(slowestAlong, 0.3f * 200.0f) << "stopped dead instead of sliding";
        EXPECT_LT(car->position().x, 6.0f) << "went through the wall";
    }
}

}  // namespace
}  // namespace vehicletest
