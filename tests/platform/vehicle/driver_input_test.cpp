// Input mode and control scheme decide what drives the car.
#include "platform/vehicle/driver_input.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Feeds made-up device states to MapDriverInput and checks the throttle, brake, steering and
// handbrake that come out. The mode and scheme choose the device, and the fourth argument is an
// earlier DriverInput: key steering ramps on from it, while Custom hands it back. Tests of a ramp
// therefore pass each result into the next call, and single-step tests pass an empty one.
DeviceInput Everything() {
    // Every device asks for something different, so the result shows which one was read.
    DeviceInput d;
    d.pad.connected = true;
    d.pad.throttle = 0.6f;
    d.pad.brake = 0.3f;
    d.pad.steer = -0.5f;
    d.mobile.gas = true;
    d.mobile.right = true;
    d.mobile.tilt = 0.4f;
    d.mobile.wheel = -0.7f;
    d.mobile.joystick = {0.25f, -0.8f};
    return d;
}

}  // namespace

// An analog value after the 5 % dead zone.
float Dz(float v) {
    // Stretches what lies beyond the dead zone so that full input still gives 1: 0.525 becomes
    // 0.475 / 0.95 = 0.5. It holds only for magnitudes of 0.05 and up.
    return v > 0 ? (v - 0.05f) / 0.95f : (v + 0.05f) / 0.95f;
}

TEST(DriverInput, EachModeAndSchemeReadsItsOwnDevice) {
    const float dt = 0.02f;
    // In the joystick row the stick's y of -0.8 is a pull back, so it brakes with Dz(0.8), while
    // the gas button still gives full throttle.
    struct Case {
        InputMode mode;
        ControlScheme scheme;
        float throttle, brake, steer;
    } cases[] = {
        {InputMode::Keyboard, ControlScheme::TouchScreen, 0, 0, 0},  // no keys held: the panel is ignored
        {InputMode::Gamepad, ControlScheme::TouchScreen, Dz(0.6f), Dz(0.3f), Dz(-0.5f)},
        {InputMode::Mobile, ControlScheme::TouchScreen, 1, 0, 3.0f * dt},  // right button ramps in
        {InputMode::Mobile, ControlScheme::Gyro, 1, 0, Dz(0.4f)},
        {InputMode::Mobile, ControlScheme::SteeringWheel, 1, 0, Dz(-0.7f)},
        {InputMode::Mobile, ControlScheme::Joystick, 1, Dz(0.8f), Dz(0.25f)},
    };
    for (auto& c : cases) {
        const DriverInput in = MapDriverInput(c.mode, c.scheme, Everything(), {}, dt);
        const std::string what = std::string(InputModeName(c.mode)) + "/" + ControlSchemeName(c.scheme);
        EXPECT_NEAR(in.throttle, c.throttle, 1e-5f) << what;
        EXPECT_NEAR(in.brake, c.brake, 1e-5f) << what;
        EXPECT_NEAR(in.steer, c.steer, 1e-5f) << what;
    }
}

TEST(DriverInput, CustomLeavesTheInputsToCode) {
    const DriverInput fed{0.3f, 0.2f, -0.9f, true};
    DeviceInput d = Everything();
    // Held keys join the other devices, so reading any of them would disturb the fed values.
    d.keys.throttle = d.keys.left = true;
    const DriverInput in = MapDriverInput(InputMode::Custom, ControlScheme::TouchScreen, d, fed, 0.02f);
    EXPECT_FLOAT_EQ(in.throttle, 0.3f);
    EXPECT_FLOAT_EQ(in.brake, 0.2f);
    EXPECT_FLOAT_EQ(in.steer, -0.9f);
    EXPECT_TRUE(in.handbrake);
    EXPECT_FALSE(ModeReadsDevices(InputMode::Custom));
}

TEST(DriverInput, KeysRampTheSteeringAndReturnFasterThanTheyTurn) {
    DeviceInput d;
    d.keys.right = true;
    d.keys.throttle = true;
    d.keys.handbrake = true;
    DriverInput in;
    // Each result goes back in as the previous input; without that the steering would stay at one
    // step, 0.06.
    for (int i = 0; i < 10; ++i)
        in = MapDriverInput(InputMode::Keyboard, ControlScheme::TouchScreen, d, in, 0.02f);
    EXPECT_NEAR(in.steer, 0.6f, 1e-4f);  // 3 locks a second for 0.2 s
    EXPECT_EQ(in.throttle, 1.0f);
    EXPECT_TRUE(in.handbrake);
    // Unclamped, 20 more steps would reach 0.6 + 1.2 = 1.8.
    for (int i = 0; i < 20; ++i)
        in = MapDriverInput(InputMode::Keyboard, ControlScheme::TouchScreen, d, in, 0.02f);
    EXPECT_FLOAT_EQ(in.steer, 1.0f);  // held: full lock, no further
    d.keys.right = false;
    d.keys.left = true;
    in = MapDriverInput(InputMode::Keyboard, ControlScheme::TouchScreen, d, in, 0.02f);
    // One 0.02 s step takes off 0.1, which is 5 locks a second against 3 when turning out.
    EXPECT_NEAR(in.steer, 0.9f, 1e-4f);  // across the centre at the return rate
    d.keys = {};
    // Nine steps of 0.1 bring 0.9 back to the centre.
    for (int i = 0; i < 9; ++i)
        in = MapDriverInput(InputMode::Keyboard, ControlScheme::TouchScreen, d, in, 0.02f);
    EXPECT_NEAR(in.steer, 0.0f, 1e-4f);
    // The pedals have no ramp: they drop as soon as the keys are released.
    EXPECT_EQ(in.throttle, 0.0f);
    EXPECT_FALSE(in.handbrake);
}

TEST(DriverInput, KeyboardStillWorksOnTheMobileScheme) {
    // A desktop player can drive the phone set-up; held keys beat the tilt.
    DeviceInput d;
    d.keys.brake = true;
    d.keys.left = true;
    d.mobile.tilt = 0.8f;
    const DriverInput in = MapDriverInput(InputMode::Mobile, ControlScheme::Gyro, d, {}, 0.1f);
    EXPECT_EQ(in.brake, 1.0f);
    // The left key gives 3 locks a second for 0.1 s; the tilt would have steered right.
    EXPECT_NEAR(in.steer, -0.3f, 1e-4f);
}

TEST(DriverInput, AnalogValuesAreCleanedUp) {
    // Finite values past the range clamp to full lock, but NaN and infinity read as no steering.
    struct Case {
        float tilt, want;
    } cases[] = {{0.03f, 0.0f}, {-0.04f, 0.0f},   {3.0f, 1.0f},  {-7.0f, -1.0f},
                 {NAN, 0.0f},   {INFINITY, 0.0f}, {0.525f, 0.5f}};
    for (auto& c : cases) {
        DeviceInput d;
        d.mobile.tilt = c.tilt;
        EXPECT_FLOAT_EQ(MapDriverInput(InputMode::Mobile, ControlScheme::Gyro, d, {}, 0.02f).steer, c.want)
            << c.tilt;
    }
    DeviceInput pad;
    // A pad that is not connected counts for nothing, even with its throttle at full.
    pad.pad.connected = false;
    pad.pad.throttle = 1.0f;
    EXPECT_EQ(MapDriverInput(InputMode::Gamepad, ControlScheme::TouchScreen, pad, {}, 0.02f).throttle, 0.0f);
}
