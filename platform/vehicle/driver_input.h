// Turning what the devices report into the driver's pedals and steering, by input mode and
// control scheme. Pure: the controller samples the devices and the on-screen panel, this decides.
#pragma once

#include "platform/math/math.h"
#include "platform/vehicle/vehicle_types.h"

namespace platform {

struct KeyboardState {
    bool throttle = false;   // up arrow or W
    bool brake = false;      // down arrow or S
    bool left = false;       // left arrow or A
    bool right = false;      // right arrow or D
    bool handbrake = false;  // space
};

struct GamepadState {
    bool connected = false;
    float throttle = 0.0f;   // right trigger 0..1
    float brake = 0.0f;      // left trigger 0..1
    float steer = 0.0f;      // left stick x -1..1
    bool handbrake = false;  // south face button
};

// The on-screen control panel's state.
struct MobileState {
    bool gas = false;
    bool brake = false;
    bool left = false;
    bool right = false;
    bool handbrake = false;
    float tilt = 0.0f;          // -1..1, device tilted right is positive
    float wheel = 0.0f;         // on-screen steering wheel, -1..1
    Vec2 joystick{0.0f, 0.0f};  // on-screen stick: x steers, +y throttle, -y brake
};

struct DeviceInput {
    KeyboardState keys;
    GamepadState pad;
    MobileState mobile;
};

struct DriverInput {
    float throttle = 0.0f;  // 0..1
    float brake = 0.0f;     // 0..1
    float steer = 0.0f;     // -1..1, positive right
    bool handbrake = false;
};

// How fast digital steering (keys, touch buttons) moves, in full locks per second.
struct InputRamp {
    float steerRate = 3.0f;   // toward the held side
    float returnRate = 5.0f;  // back to the centre, or across it
};

// Whether the devices drive the car at all in this mode (Custom leaves it to code).
bool ModeReadsDevices(InputMode mode);

// The driver's input this step. Analog sources pass through (clamped, small dead zones);
// digital steering ramps from `previous.steer`. In Mobile mode the keyboard also works, so a
// desktop player can drive a phone build. Custom gives `previous` unchanged.
DriverInput MapDriverInput(InputMode mode, ControlScheme scheme, const DeviceInput& devices,
                           const DriverInput& previous, float dt, const InputRamp& ramp = {});

}  // namespace platform
