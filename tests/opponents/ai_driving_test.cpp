// The AI controller's driving rules as plain functions: wishes, the ray fan, the feed and the stuck
// detector.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "opponents/AIDriving.h"

using namespace VelmorGameSet::AIDriving;

namespace {

// Calls the driving functions directly with chosen numbers, without an engine or a car, so each
// limit can be hit exactly. Speeds are in km/h, and positive steering is to the right. Ray hits
// are summed into a push, the push is combined with the navigation's steering, and the wishes are
// turned into vehicle input according to the driving direction that the stuck detector sets. The
// lengths here and the hits are both indexed by Ray, so their order must match it: four forward
// rays of 20 m, then two side rays of 3 m.
constexpr std::array<float, kRayCount> kLengths = {20, 20, 20, 20, 3, 3};
using Hits = std::array<std::optional<float>, kRayCount>;

// The other rays stay empty, which means no hit. That differs from a hit at distance 0, which
// pushes hardest.
Hits Only(Ray ray, float distance) {
    Hits h{};
    h[static_cast<int>(ray)] = distance;
    return h;
}

TEST(AIDrivingBrakeZone, GasAndBrakeFollowTheZoneSpeed) {
    struct Case {
        float speed, gas, brake;
    };
    // With a target of 50, gas is 1 - speed / 50 and brake is (speed - 50) / 50, both kept within
    // 0 and 1: 75 gives a brake of 0.5, and 140 would give 1.8 but stops at 1. Full steering adds
    // no brake inside a zone.
    for (Case c : {Case{25, 0.5f, 0}, Case{50, 0, 0}, Case{75, 0, 0.5f}, Case{100, 0, 1}, Case{140, 0, 1}}) {
        EXPECT_FLOAT_EQ(GasWish(true, false, c.speed, 50, 0, 0), c.gas) << c.speed << " km/h";
        EXPECT_FLOAT_EQ(BrakeWish(true, c.speed, 50, 1.0f), c.brake) << c.speed << " km/h";
    }
    EXPECT_FLOAT_EQ(GasWish(true, true, 25, 50, 0, 0), 0.0f);  // changing gear
    // A zone that asks for a standstill stops the car instead of dividing by zero.
    EXPECT_FLOAT_EQ(GasWish(true, false, 0, 0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(BrakeWish(true, 0, 0, 0), 1.0f);
}

TEST(AIDrivingGas, FullBelowTenThenEasedBySteering) {
    EXPECT_FLOAT_EQ(GasWish(false, false, 0, 0, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(GasWish(false, false, 9.9f, 0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(GasWish(false, true, 5, 0, 0, 0), 0.0f);
    // The easing starts at exactly 10. The last two arguments offset each other: 0 and 1 take off
    // a tenth, while 0.5 and 0.5 leave full gas.
    EXPECT_FLOAT_EQ(GasWish(false, false, 10, 0, 0, 1), 0.9f);
    EXPECT_FLOAT_EQ(GasWish(false, false, 60, 0, 0.5f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(GasWish(false, false, 60, 0, 0, 5.0f), 0.75f);  // never below 0.75
}

TEST(AIDrivingBrake, SteeringBrakesAQuarterFromTwentyFive) {
    // The brake is a quarter of the steering's size, whichever the side, and 25 itself already
    // counts.
    EXPECT_FLOAT_EQ(BrakeWish(false, 25, 0, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(BrakeWish(false, 80, 0, -1.0f), 0.25f);
    EXPECT_FLOAT_EQ(BrakeWish(false, 80, 0, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(BrakeWish(false, 24.9f, 0, 1.0f), 0.0f);
}

TEST(AIDrivingRays, ContributionsPushAwayFromTheHit) {
    // A hit on the right gives a negative push, to the left. Strength is 1 - distance / length,
    // halved for the wide rays: a wide hit at 10 of 20 gives 0.25, a tight one at 5 of 20 gives
    // 0.75.
    EXPECT_FLOAT_EQ(RayContribution(Ray::WideRight, 0, 20), -0.5f);
    EXPECT_FLOAT_EQ(RayContribution(Ray::WideLeft, 10, 20), 0.25f);
    EXPECT_FLOAT_EQ(RayContribution(Ray::TightRight, 5, 20), -0.75f);
    EXPECT_FLOAT_EQ(RayContribution(Ray::TightLeft, 20, 20), 0.0f);
    EXPECT_FLOAT_EQ(RayContribution(Ray::SideRight, 1.5f, 3), -0.5f);
    EXPECT_FLOAT_EQ(RayContribution(Ray::SideLeft, 0, 3), 1.0f);
    EXPECT_FLOAT_EQ(RayAngle(Ray::WideRight), 25.0f);
    EXPECT_FLOAT_EQ(RayAngle(Ray::TightLeft), -7.0f);
    EXPECT_FLOAT_EQ(RayAngle(Ray::SideRight), 90.0f);
}

TEST(AIDrivingRays, SumsDecideWhetherTheRaysSteerAlone) {
    const RayFanResult none = SumRays(Hits{}, kLengths);
    EXPECT_FALSE(none.raycasting);
    EXPECT_FLOAT_EQ(none.rayInput, 0.0f);
    EXPECT_FALSE(none.ignoreWaypointNow);

    const RayFanResult half = SumRays(Only(Ray::WideLeft, 0), kLengths);  // exactly 0.5
    EXPECT_TRUE(half.raycasting);
    EXPECT_FLOAT_EQ(half.rayInput, 0.5f);
    // The limit is exclusive: at exactly 0.5 the push is still added to the navigation's 0.3. The
    // 0.8 below exceeds it and steers alone.
    EXPECT_FALSE(half.ignoreWaypointNow);
    EXPECT_FLOAT_EQ(SteerWish(half.ignoreWaypointNow, half.rayInput, 0.3f, 1), 0.8f);

    const RayFanResult more = SumRays(Only(Ray::TightRight, 4), kLengths);  // -0.8
    EXPECT_TRUE(more.ignoreWaypointNow);
    EXPECT_FLOAT_EQ(SteerWish(more.ignoreWaypointNow, more.rayInput, 0.3f, 1), -0.8f);

    Hits both{};
    both[static_cast<int>(Ray::WideRight)] = 8.0f;
    both[static_cast<int>(Ray::WideLeft)] = 8.0f;
    const RayFanResult cancel = SumRays(both, kLengths);
    // Each side gives 0.3 and the sum is zero, so the flag has to come from the hits and not from
    // the sum.
    EXPECT_TRUE(cancel.raycasting);
    EXPECT_FLOAT_EQ(cancel.rayInput, 0.0f);
    EXPECT_FALSE(cancel.ignoreWaypointNow);
}

TEST(AIDrivingSteer, ClampedAndMirroredInReverse) {
    EXPECT_FLOAT_EQ(SteerWish(false, 0.4f, 0.9f, 1), 1.0f);
    // The sum of 1.3 is limited to 1 and mirrored for reverse.
    EXPECT_FLOAT_EQ(SteerWish(false, 0.4f, 0.9f, -1), -1.0f);
    EXPECT_FLOAT_EQ(SteerWish(false, 0.0f, -0.3f, -1), 0.3f);
    EXPECT_FLOAT_EQ(NavSteer(0.5f), 0.75f);
    // Navigation steering is scaled by 1.5 and then limited, so -2 becomes -3 and ends at -1.
    EXPECT_FLOAT_EQ(NavSteer(-2.0f), -1.0f);
}

TEST(AIDrivingFeed, ThrottleSteerAndBrakeReachTheVehicle) {
    // With the limiter off, 150 km/h against a maximum of 100 does not reduce the throttle.
    EXPECT_FLOAT_EQ(FeedThrottle(1, 0.8f, false, 150, 100), 0.8f);
    EXPECT_FLOAT_EQ(FeedThrottle(-1, 0.8f, false, 0, 100), 0.0f);
    struct Case {
        float speed, throttle;
    };
    // With the limiter on, throttle fades over the last 10 km/h: at 95 it is (100 - 95) / 10 =
    // 0.5.
    for (Case c : {Case{50, 1}, Case{90, 1}, Case{95, 0.5f}, Case{100, 0}, Case{120, 0}})
        EXPECT_NEAR(FeedThrottle(1, 1.0f, true, c.speed, 100), c.throttle, 1e-5f) << c.speed << " km/h";

    // Smoothed steering covers 0.4 of the way in one 0.02 s step; unsmoothed steering jumps to the
    // wish.
    EXPECT_FLOAT_EQ(FeedSteer(0.0f, 1.0f, 0.02f, true), 0.4f);
    EXPECT_FLOAT_EQ(FeedSteer(0.0f, 1.0f, 0.02f, false), 1.0f);

    EXPECT_FLOAT_EQ(FeedBrake(1, 0.25f, 0.9f), 0.25f);
    EXPECT_FLOAT_EQ(FeedBrake(-1, 0.25f, 0.9f), 0.9f);  // reversing: the gas wish drives backwards
}

TEST(AIDrivingStuck, ReversesAfterTwoSecondsAndDrivesOnAfterFour) {
    StuckState s;
    const float dt = 0.02f;
    int steps = 0;
    // The state is passed in and returned, so each step feeds the next. The cap of 1000 ends the
    // loop if the direction never changes.
    while (s.direction == 1 && steps < 1000) {
        s = StuckStep(s, 0, 0, dt);
        ++steps;
    }
    EXPECT_EQ(steps, 100);  // 2 s
    EXPECT_EQ(s.direction, -1);
    while (s.direction == -1 && steps < 1000) {
        // Creeping backwards at 2 km/h still counts as standing, so the timer runs on from 2 s.
        s = StuckStep(s, 2, -0.5f, dt);
        ++steps;
    }
    EXPECT_EQ(steps, 200);  // 4 s still in all
    EXPECT_FLOAT_EQ(s.resetTime, 0.0f);

    // Moving forward, or fast, never counts as stuck.
    EXPECT_FLOAT_EQ(StuckStep({}, 3, 1.0f, dt).resetTime, 0.0f);
    EXPECT_FLOAT_EQ(StuckStep({}, 5.5f, 0, dt).resetTime, 0.0f);

    // Backing away at speed keeps reversing until 25 km/h.
    StuckState reversing{2.5f, -1};
    // At 20 km/h the timer neither grows nor resets; it stays at 2.5 until the speed reaches 25,
    // which ends the reversing early.
    reversing = StuckStep(reversing, 20, -5.5f, dt);
    EXPECT_EQ(reversing.direction, -1);
    EXPECT_FLOAT_EQ(reversing.resetTime, 2.5f);
    reversing = StuckStep(reversing, 25, -7.0f, dt);
    EXPECT_EQ(reversing.direction, 1);
    EXPECT_FLOAT_EQ(reversing.resetTime, 0.0f);
}

}  // namespace
