// Dust behind the wheels on the shipped race: while the autoplay drives, the player's car throws
// dust in the map's surface colour; on a surface that throws none, it stops.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/autoplay.h"
#include "integration/content_fixture.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/GameManager.h"
#include "race/WheelDust.h"
#include "state/MyGlobalValues.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

class Dust : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(Dust, TrailsTheDrivenCarInTheSurfaceColourAndNoneOnASealedRoad) {
    const int map = GetParam();
    velmor::InstallAutoplayDriver(*engine);
    ASSERT_TRUE(OpenRace(map, 1, 3));
    Node* car = At("/cars/Car" + std::to_string(MyGlobalValues::selectedVehicle));
    ASSERT_NE(car, nullptr);
    // The cover, the countdown, then driving up to speed.
    ASSERT_GE(
        RunUntil([car] { return glm::length(car->GetComponent<RigidBody>()->velocity()) > 20.0f; }, 60 * 30),
        0);
    WheelDust* dust = car->GetComponent<WheelDust>();
    ASSERT_NE(dust, nullptr);
    ParticleEmitter* emitter = dust->dust.get();
    ASSERT_NE(emitter, nullptr);
    // Three seconds of driving: the car is on its wheels most of the time (crests throw it now and
    // then), and whenever it is, dust flies.
    int dustingFrames = 0, groundedFrames = 0;
    size_t most = 0;
    for (int i = 0; i < 180; ++i) {
        engine->Frame(kFrame);
        dustingFrames += dust->dusting() ? 1 : 0;
        groundedFrames += car->GetComponent<VehicleController>()->isGrounded() ? 1 : 0;
        most = std::max(most, emitter->particleCount());
    }
    EXPECT_GT(groundedFrames, 60);
    EXPECT_GT(dustingFrames, 60);
    EXPECT_GT(most, 0u);
    ASSERT_LT(static_cast<size_t>(map), dust->surfaceColours.size());
    EXPECT_EQ(emitter->startColor, dust->surfaceColours[static_cast<size_t>(map)]);
    EXPECT_LE(emitter->rate, dust->maxRate);

    // A sealed road on this map: no more dust, and what was thrown settles.
    dust->surfaceColours[static_cast<size_t>(map)].w = 0.0f;
    engine->RunFor(2.0, kFrame);
    EXPECT_FALSE(dust->dusting());
    EXPECT_EQ(emitter->particleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Maps, Dust, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace contenttest
