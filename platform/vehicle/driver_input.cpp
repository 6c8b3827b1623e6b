/*
 * Maps one sample of keyboard, gamepad and touch state to pedals, steering and handbrake, keeping
 * no state of its own. Where devices are read, the keys are applied first and the mode then adds
 * its source: pedals take the larger value, either source can pull the handbrake, and a held
 * steering key beats analog steering. Digital steering ramps from `previous`, so the caller must
 * pass the last result back each step.
 */
#include "platform/vehicle/driver_input.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kDeadZone = 0.05f;

float Axis(float v) {
    // NaN would pass through clamp, so it is turned into a centred axis first.
    if (!std::isfinite(v)) return 0.0f;
    v = std::clamp(v, -1.0f, 1.0f);
    const float m = std::abs(v);
    if (m <= kDeadZone) return 0.0f;
    // Rescaled so the output starts from 0 at the edge of the dead zone and still reaches 1: 0.525
    // gives 0.475 / 0.95 = 0.5.
    return std::copysign((m - kDeadZone) / (1.0f - kDeadZone), v);
}

float Pedal(float v) {
    // Dropping the negative half lets one stick axis feed the throttle with y and the brake with
    // -y, never both at once.
    return std::max(Axis(v), 0.0f);
}

// Digital steering eases toward the held side instead of snapping to full lock.
float RampSteer(float current, bool left, bool right, float dt, const InputRamp& ramp) {
    const float target = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    // Both sides held give target 0, which counts as returning. With current 0.5 and left held,
    // the default return rate of 5 moves it to 0.4 in a 0.02 s step; once past the centre the
    // slower steerRate takes over.
    const bool returning = target == 0.0f || (current != 0.0f && (current > 0) != (target > 0));
    const float rate = returning ? ramp.returnRate : ramp.steerRate;
    return math::MoveTowards(current, target, std::max(rate, 0.0f) * std::max(dt, 0.0f));
}

}  // namespace

const char* InputModeName(InputMode m) {
    switch (m) {
        case InputMode::Keyboard:
            return "Keyboard";
        case InputMode::Mobile:
            return "Mobile";
        case InputMode::Gamepad:
            return "Gamepad";
        case InputMode::Custom:
            return "Custom";
    }
    return "?";
}

const char* ControlSchemeName(ControlScheme s) {
    switch (s) {
        case ControlScheme::TouchScreen:
            return "TouchScreen";
        case ControlScheme::Gyro:
            return "Gyro";
        case ControlScheme::SteeringWheel:
            return "SteeringWheel";
        case ControlScheme::Joystick:
            return "Joystick";
    }
    return "?";
}

bool ModeReadsDevices(InputMode mode) {
    return mode != InputMode::Custom;
}

DriverInput MapDriverInput(InputMode mode, ControlScheme scheme, const DeviceInput& d,
                           const DriverInput& previous, float dt, const InputRamp& ramp) {
    if (!ModeReadsDevices(mode)) return previous;
    const KeyboardState& k = d.keys;
    // A NaN here would stay in the ramp from step to step, so it restarts from the centre.
    const float prevSteer = std::isfinite(previous.steer) ? std::clamp(previous.steer, -1.0f, 1.0f) : 0.0f;
    DriverInput out;
    out.throttle = k.throttle ? 1.0f : 0.0f;
    out.brake = k.brake ? 1.0f : 0.0f;
    out.handbrake = k.handbrake;
    const bool keySteer = k.left || k.right;
    out.steer = RampSteer(prevSteer, k.left, k.right, dt, ramp);

    switch (mode) {
        // Custom has already returned above; it is listed so the switch names each mode.
        case InputMode::Keyboard:
        case InputMode::Custom:
            break;
        case InputMode::Gamepad:
            // Without a pad the keyboard result worked out above stands.
            if (!d.pad.connected) break;
            out.throttle = std::max(out.throttle, Pedal(d.pad.throttle));
            out.brake = std::max(out.brake, Pedal(d.pad.brake));
            out.handbrake = out.handbrake || d.pad.handbrake;
            // With no key held even a centred stick replaces the ramp, so steering goes to 0 at
            // once.
            if (!keySteer) out.steer = Axis(d.pad.steer);
            break;
        case InputMode::Mobile: {
            const MobileState& m = d.mobile;
            out.throttle = std::max(out.throttle, m.gas ? 1.0f : 0.0f);
            out.brake = std::max(out.brake, m.brake ? 1.0f : 0.0f);
            out.handbrake = out.handbrake || m.handbrake;
            switch (scheme) {
                case ControlScheme::TouchScreen:
                    // Starts again from prevSteer, not out.steer, so the key ramp above isn't
                    // applied twice when a key and a touch button are held together.
                    out.steer = RampSteer(prevSteer, k.left || m.left, k.right || m.right, dt, ramp);
                    break;
                case ControlScheme::Gyro:
                    if (!keySteer) out.steer = Axis(m.tilt);
                    break;
                case ControlScheme::SteeringWheel:
                    if (!keySteer) out.steer = Axis(m.wheel);
                    break;
                case ControlScheme::Joystick:
                    // A stick at y = -0.62 gives throttle 0 and brake 0.57 / 0.95 = 0.6.
                    out.throttle = std::max(out.throttle, Pedal(m.joystick.y));
                    out.brake = std::max(out.brake, Pedal(-m.joystick.y));
                    if (!keySteer) out.steer = Axis(m.joystick.x);
                    break;
            }
            break;
        }
    }
    return out;
}

}  // namespace platform
