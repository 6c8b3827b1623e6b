// The vehicle package's shared enums and its registration with the type registry.
#pragma once

namespace platform {

class Registry;

// Where the player's car takes its inputs from (package-wide).
enum class InputMode { Keyboard = 0, Mobile = 1, Gamepad = 2, Custom = 3 };
// How the on-screen controls steer in Mobile mode (package-wide).
enum class ControlScheme { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };
// Which axle the engine drives.
enum class WheelDrive { Front = 0, Rear = 1, All = 2 };

const char* InputModeName(InputMode m);
const char* ControlSchemeName(ControlScheme s);

// Registers VehicleController, ChaseCamera and MobileControlPanel with their content fields and
// operations, under "Vehicle.<Name>" and the short "<Name>".
void RegisterVehicleTypes(Registry& reg);

}  // namespace platform
