// Engine curve, automatic gearbox, clutch and steering geometry, without physics.
#include "platform/vehicle/drivetrain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/vehicle/steering.h"

using namespace platform;

TEST(TorqueCurve, DefaultPeaksWhereAskedAndCutsAboveTheLimiter) {
    const TorqueCurve c = TorqueCurve::Default(400, 1000, 4500, 7000);
    EXPECT_FLOAT_EQ(c.Evaluate(4500), 400.0f);
    EXPECT_FLOAT_EQ(c.peakTorque(), 400.0f);
    float best = 0, bestRpm = 0, prev = c.Evaluate(1000);
    for (float rpm = 1000; rpm <= 7000; rpm += 25) {
        const float t = c.Evaluate(rpm);
        EXPECT_LT(std::abs(t - prev), 15.0f) << "jump at " << rpm;  // smooth pull, no steps
        prev = t;
        if (t > best) best = t, bestRpm = rpm;
    }
    EXPECT_NEAR(bestRpm, 4500.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(500), c.Evaluate(1000));  // below idle reads the idle torque
    EXPECT_GT(c.Evaluate(7000), 0.0f);
    EXPECT_EQ(c.Evaluate(7001), 0.0f);
}

TEST(TorqueCurve, CustomPointsAreCheckedBeforeUse) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        bool ok;
    } cases[] = {
        {"two rising points", {{1000, 100}, {6000, 300}}, true},
        {"one point", {{1000, 100}}, false},
        {"falling rpm", {{3000, 100}, {2000, 300}}, false},
        {"repeated rpm", {{3000, 100}, {3000, 300}}, false},
        {"negative torque", {{1000, -5}, {6000, 300}}, false},
        {"not a number", {{1000, NAN}, {6000, 300}}, false},
    };
    for (auto& k : cases) {
        TorqueCurve c = TorqueCurve::Default(200, 900, 4000, 6500);
        EXPECT_EQ(c.SetPoints(k.points), k.ok) << k.what;
        EXPECT_EQ(c.maxRpm(), k.ok ? k.points.back().x : 6500.0f) << k.what;
    }
    TorqueCurve c;
    ASSERT_TRUE(c.SetPoints({{1000, 100}, {5000, 300}}));
    EXPECT_FLOAT_EQ(c.Evaluate(3000), 200.0f);  // half way between the points
}

struct GearboxTest : ::testing::Test {
    Gearbox box;
    void SetUp() override {
        box.settings.ratios = {3.0f, 2.0f, 1.0f};
        box.settings.finalDrive = 2.0f;
        box.settings.shiftUpRpm = 6000;
        box.settings.shiftDownRpm = 2500;
        box.settings.shiftDelay = 0.5f;
    }
    // Wheel rpm that gives `engineRpm` in forward gear `g`.
    float WheelFor(float engineRpm, int g) const { return engineRpm / box.RatioOf(g, false); }
};

TEST_F(GearboxTest, ShiftsUpAfterTheDelayWithNoDriveMeanwhile) {
    box.Update(WheelFor(5000, 0), false, 0.02f);
    EXPECT_EQ(box.gear(), 0);
    EXPECT_FLOAT_EQ(box.DriveRatio(), 6.0f);
    box.Update(WheelFor(6100, 0), false, 0.02f);
    EXPECT_TRUE(box.changingGear());
    EXPECT_EQ(box.targetGear(), 1);
    EXPECT_EQ(box.DriveRatio(), 0.0f);                                         // clutch open
    for (int i = 0; i < 24; ++i) box.Update(WheelFor(6100, 0), false, 0.02f);  // 0.48 s
    EXPECT_TRUE(box.changingGear());
    box.Update(WheelFor(6100, 0), false, 0.02f);  // 0.5 s
    EXPECT_FALSE(box.changingGear());
    EXPECT_EQ(box.gear(), 1);
    EXPECT_EQ(box.shiftCount(), 1);
    EXPECT_FLOAT_EQ(box.DriveRatio(), 4.0f);
}

TEST_F(GearboxTest, NeverPastTopGearAndDownshiftsOnlyWhenTheLowerGearFits) {
    box.settings.shiftDelay = 0;
    for (int i = 0; i < 10; ++i) box.Update(WheelFor(6500, 2), false, 0.02f);
    EXPECT_EQ(box.gear(), 2);
    EXPECT_EQ(box.shiftCount(), 2);
    // 2400 rpm in third would be 4800 in second: below the up-shift point, so down it goes.
    box.Update(WheelFor(2400, 2), false, 0.02f);
    EXPECT_EQ(box.gear(), 1);
    // 2400 in second would be 3600 in first: fine, down again; then first stays.
    box.Update(WheelFor(2400, 1), false, 0.02f);
    EXPECT_EQ(box.gear(), 0);
    box.Update(1.0f, false, 0.02f);
    EXPECT_EQ(box.gear(), 0);
}

TEST_F(GearboxTest, NoDownshiftThatWouldOverRev) {
    box.settings.shiftDelay = 0;
    box.settings.shiftDownRpm = 4000;
    box.Update(WheelFor(6500, 0), false, 0.02f);
    ASSERT_EQ(box.gear(), 1);
    // 3900 in second is 5850 in first: within 95 % of the up-shift point, so it waits.
    box.Update(WheelFor(3900, 1), false, 0.02f);
    EXPECT_EQ(box.gear(), 1);
}

TEST_F(GearboxTest, ReverseIsItsOwnGear) {
    box.settings.shiftDelay = 0;
    box.Update(WheelFor(6500, 0), false, 0.02f);
    ASSERT_EQ(box.gear(), 1);
    box.Update(10.0f, true, 0.02f);
    EXPECT_TRUE(box.reverse());
    EXPECT_EQ(box.gear(), 0);
    EXPECT_FLOAT_EQ(box.DriveRatio(), box.settings.reverseRatio * 2.0f);
    box.Update(100000.0f, true, 0.02f);  // no up-shifts in reverse
    EXPECT_TRUE(box.reverse());
    EXPECT_EQ(box.gear(), 0);
}

TEST(EngineSpeed, ClutchInertiaDecidesHowFastTheEngineFollows) {
    EngineSpeed quick, slow;
    quick.clutchInertia = 0.0f;
    slow.clutchInertia = 0.9f;
    quick.Update(5000, 1.0f, false, 0.02f);
    slow.Update(5000, 1.0f, false, 0.02f);
    EXPECT_FLOAT_EQ(quick.rpm, 5000.0f);
    EXPECT_NEAR(slow.rpm, 900.0f + 0.1f * 4100.0f, 1.0f);
    for (int i = 0; i < 60; ++i) slow.Update(5000, 1.0f, false, 0.02f);
    EXPECT_NEAR(slow.rpm, 5000.0f, 10.0f);
    // 1 would freeze the engine: it is read as 0.99.
    EngineSpeed stuck;
    stuck.clutchInertia = 1.0f;
    stuck.Update(5000, 1.0f, false, 0.02f);
    EXPECT_GT(stuck.rpm, 900.0f);
}

TEST(EngineSpeed, SlipsAtLaunchAndRevsFreeWhileDeclutched) {
    EngineSpeed e;
    e.clutchInertia = 0.0f;
    e.Update(0.0f, 1.0f, false, 0.02f);  // standing still at full throttle
    EXPECT_FLOAT_EQ(e.rpm, e.launchRpm);
    e.Update(0.0f, 0.0f, false, 0.02f);
    EXPECT_FLOAT_EQ(e.rpm, e.idleRpm);
    e.Update(3000.0f, 1.0f, true, 0.02f);  // shifting: the wheels no longer hold it
    EXPECT_GT(e.rpm, 5000.0f);
    e.Update(99999.0f, 1.0f, false, 0.02f);
    EXPECT_FLOAT_EQ(e.rpm, e.maxRpm);
}

TEST(Steering, LimitBlendsWithSpeed) {
    struct Case {
        float speed, low, high, at, want;
    } cases[] = {
        {0, 40, 20, 100, 40},   {50, 40, 20, 100, 30},  {100, 40, 20, 100, 20},
        {250, 40, 20, 100, 20}, {-50, 40, 20, 100, 30},                       // backwards counts the same
        {0, 40, 30, 1, 40},     {1, 40, 30, 1, 30},     {20, 40, 30, 1, 30},  // the parking set-up
        {50, 40, 5, 0, 5},  // no blend speed: always the high-speed angle
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(MaxSteerAngle(c.speed, c.low, c.high, c.at), c.want)
            << c.speed << " km/h, " << c.low << " -> " << c.high << " at " << c.at;
}

TEST(Steering, AckermannTurnsTheInnerWheelMore) {
    const WheelAngles right = AckermannAngles(20.0f, 2.6f, 1.6f);
    EXPECT_GT(right.right, 20.0f);
    EXPECT_GT(right.left, 0.0f);
    EXPECT_LT(right.left, 20.0f);
    // Both wheels point round the same centre: the rear axle line at radius R.
    const float r = 2.6f / std::tan(20.0f * math::kDeg2Rad);
    EXPECT_NEAR(std::tan(right.right * math::kDeg2Rad), 2.6f / (r - 0.8f), 1e-4f);
    const WheelAngles left = AckermannAngles(-20.0f, 2.6f, 1.6f);
    EXPECT_FLOAT_EQ(left.left, -right.right);
    EXPECT_FLOAT_EQ(left.right, -right.left);
    const WheelAngles none = AckermannAngles(10.0f, 0.0f, 1.6f);
    EXPECT_FLOAT_EQ(none.left, 10.0f);
    EXPECT_FLOAT_EQ(none.right, 10.0f);
}

// The wheels and the opponents' ray fan turn by one angle about several axes from one sine and
// cosine: the turns must be AngleAxis's to the bit, signs of zero included.
TEST(Steering, SameTurnAboutGivesAngleAxisBitForBit) {
    const float angles[] = {0.0f, -0.0f, 7.0f, -7.0f, 25.0f, -90.0f, 179.99f, 1e-6f, -33.3f, 720.5f};
    const Vec3 axes[] = {math::kUp,           {0.0f, -1.0f, 0.0f}, {0.02f, 0.9996f, -0.01f},
                         {0.3f, 0.9f, -0.1f}, {-0.0f, 1.0f, 0.0f}, {1e-3f, 1.0001f, 2e-3f},
                         {5.0f, 0.0f, 0.0f}};
    for (const float a : angles)
        for (const Vec3& axis : axes) {
            const Quat want = math::AngleAxis(a, axis);
            const Quat got = SameTurnAbout(math::AngleAxis(a, math::kUp), glm::normalize(axis));
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                << a << " about " << axis.x << ", " << axis.y << ", " << axis.z;
        }
}
