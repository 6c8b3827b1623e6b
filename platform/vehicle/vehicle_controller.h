// VehicleController: a four-wheel car on the rigid body of its node. Each wheel casts a ray
// down from its mount for a spring-and-damper suspension; the tyres push with the engine's torque
// through an automatic gearbox, hold the car sideways, brake, and the body feels air drag. Inputs
// come from the player's devices (by the package-wide input mode and control scheme) or, with
// externalInput, from code. It also builds the car's sound sources under "All Audio Sources".
//
// Conventions: speeds in km/h, angles in degrees, +X right, +Z forward; steerInput > 0 steers
// right. `speed` is the magnitude of the body's velocity × 3.6 (never negative); forwardSpeed()
// gives the signed value along the car.
//
// Direction: 1 drives forward under throttleInput and brakes under brakeInput; -1 drives
// backwards under brakeInput and brakes under throttleInput. Player cars switch direction by
// themselves (autoReverse): brake held at a stop backs up, throttle at a stop goes forward again.
// Code that sets externalInput owns `direction`. While the package's global-direction hook says
// so, throttle pushes the drive wheels in the global direction instead and brake only brakes.
//
// canControl false: no input reaches the car (the fields keep their values); the engine idles,
// the steering centres and the car rolls freely.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/physics/physics_defs.h"
#include "platform/vehicle/driver_input.h"
#include "platform/vehicle/drivetrain.h"
#include "platform/vehicle/vehicle_types.h"

namespace platform {

class AudioSource;
class Node;
class RigidBody;

class VehicleController : public Behaviour {
public:
    // ---- package-wide ----
    static void SelectInputMode(InputMode mode);
    static InputMode inputMode();
    static void SelectControlScheme(ControlScheme scheme);
    static ControlScheme controlScheme();

    // The global-direction hook: while `useGlobalDirection` is set and returns true, every car's
    // drive wheels push in the sign of `globalDirection()` (1 forward, -1 reverse, 0 no drive;
    // unset reads 1) under throttle, whatever the car's own direction.
    static std::function<bool()> useGlobalDirection;
    static std::function<int()> globalDirection;
    // The drive direction the hook imposes now, or 0 when it is not in force.
    static int GlobalDirectionInForce();

    // The cars driven by code that the game announced (its AI spawn / destroy events call these).
    static void RegisterAICar(VehicleController* car);
    static void UnregisterAICar(VehicleController* car);
    // Registered cars still alive, in registration order.
    static std::vector<VehicleController*> aiCars();

    // Input mode, scheme, hooks, the AI list and the chase view back to their start values (tests).
    static void ResetPackageState();

    // ---- the audio container ----
    static constexpr const char* kAudioContainerName = "All Audio Sources";
    // Children of the container, in this order (each with one AudioSource):
    enum AudioSlot {
        kEngineIdle = 0,
        kEngineLow = 1,
        kEngineMedium = 2,
        kEngineHigh = 3,
        kReverse = 4,
        kGearShift = 5,
        kBrake = 6,
        kSkid = 7,
        kCrashLow = 8,
        kCrashMedium = 9,
        kCrashHigh = 10,
        kWind = 11,
        kTurbo = 12,  // the blow-off when the throttle lifts at high revs
        kHandbrake = 13,
        kAudioSlotCount = 14,
    };
    static const char* AudioSlotName(int slot);

    // ---- wheels and suspension ----
    // Wheel nodes (visuals only; no colliders). Missing ones are looked up by these names
    // below the car ("FrontLeftWheel" ...) and otherwise created at a default layout.
    Ref<Node> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    float wheelRadius = 0.36f;          // m
    float suspensionDistance = 0.3f;    // travel below the wheel's mount, m
    float suspensionSpring = 35000.0f;  // N/m per wheel
    float suspensionDamper = 3500.0f;   // N·s/m per wheel
    float antiRoll = 8000.0f;           // N/m between the wheels of an axle
    float tyreGrip = 1.2f;              // friction coefficient of the tyres
    float peakSlipAngle = 8.0f;         // degrees where sideways grip is full
    float handbrakeGrip = 0.45f;        // share of sideways grip left on locked rear wheels
    WheelDrive wheelDrive = WheelDrive::All;
    LayerMask groundLayers = kDefaultRaycastLayers;

    // ---- engine, gearbox and limits ----
    float engineTorque = 420.0f;  // peak N·m
    float minEngineRpm = 900.0f;
    float peakTorqueRpm = 4500.0f;
    float maxEngineRpm = 7000.0f;
    std::vector<Vec2> torqueCurve;  // optional (rpm, N·m) points replacing the built-in curve
    std::vector<float> gearRatios{3.6f, 2.2f, 1.55f, 1.2f, 0.97f, 0.8f};
    float reverseRatio = 3.4f;
    float finalDrive = 3.7f;
    float shiftUpRpm = 6400.0f;
    float shiftDownRpm = 3000.0f;
    float gearShiftDelay = 0.25f;  // s without drive while a gear changes
    float clutchInertia = 0.6f;    // 0..0.99: how slowly the engine follows the wheels
    float drivetrainEfficiency = 0.9f;
    float maxSpeed = 220.0f;           // km/h: the drive fades out before it, nothing passes it
    float maxReverseSpeed = 40.0f;     // km/h
    float brakeTorque = 2500.0f;       // N·m per wheel at full brake
    float handbrakeTorque = 4000.0f;   // N·m per rear wheel
    float aerodynamicDrag = 0.4f;      // N per (m/s)²
    float downforce = 0.3f;            // N per (m/s)², while on the ground
    float rollingResistance = 0.015f;  // share of each wheel's load
    // With every wheel off the ground the body's pitch and roll spin dies away at this rate (per
    // second), so a knock sends the car flying straight rather than cartwheeling; yaw is kept.
    float airAngularDamping = 2.5f;

    // ---- steering ----
    float steerAngle = 40.0f;                   // wheel angle at rest
    float highSpeedSteerAngle = 15.0f;          // wheel angle at and above the speed below
    float highSpeedSteerAngleAtSpeed = 100.0f;  // km/h
    float steeringSpeed = 250.0f;               // degrees per second the wheels turn
    InputRamp steeringRamp;                     // digital steering (keys, touch buttons)

    // ---- inputs and driving state ----
    bool canControl = true;
    bool externalInput = false;  // code feeds the inputs; devices are not read
    bool fullThrottle = false;   // throttle 1 whatever the input
    bool autoReverse = true;     // player cars back up under brake at a stop
    float throttleInput = 0.0f;  // 0..1
    float brakeInput = 0.0f;     // 0..1
    float steerInput = 0.0f;     // -1..1, positive right
    bool handbrakeInput = false;
    int direction = 1;  // 1 forward, -1 reverse

    // ---- read back (updated every physics step) ----
    float speed = 0.0f;         // km/h, |body velocity| × 3.6
    bool changingGear = false;  // a gear change is under way

    // ---- sounds ----
    std::string engineClip = "engine";
    std::string reverseClip = "beep";
    std::string gearShiftClip = "click";
    std::string skidClip = "skid";
    std::string crashClip = "whoosh";
    std::string windClip = "whoosh";
    std::string turboClip = "whoosh";
    float engineVolume = 0.8f;

    struct WheelState {
        Ref<Node> node;
        Vec3 mountLocal{0, 0, 0};  // suspension top in the car's space
        Quat restRotation{1, 0, 0, 0};
        bool front = false, left = false;
        bool grounded = false;
        float compression = 0.0f;  // m of travel used
        float load = 0.0f;         // N on the ground
        float steer = 0.0f;        // degrees
        float spin = 0.0f;         // degrees, the visual's roll
        float slip = 0.0f;         // m/s the tyre slides (sideways and from locked brakes)
        Vec3 contactPoint{0, 0, 0};
        Vec3 contactNormal{0, 1, 0};
    };

    RigidBody* rigidBody() const;
    float forwardSpeed() const { return forwardSpeed_; }  // km/h along the car, negative backwards
    float engineRpm() const { return engine_.rpm; }
    int currentGear() const { return gearbox_.gear(); }  // 0 = first
    bool inReverseGear() const { return gearbox_.reverse(); }
    int gearShifts() const { return gearbox_.shiftCount(); }
    float currentSteerAngle() const { return steerAngleNow_; }  // mean front wheel angle
    float maxSteerAngleNow() const;
    // The direction the drive wheels push in now: the hook's, else `direction` (-1 or 1).
    int DriveDirection() const;
    const WheelState& wheel(int i) const { return wheels_[static_cast<size_t>(i & 3)]; }
    int groundedWheels() const;
    bool isGrounded() const { return groundedWheels() > 0; }
    float skidAmount() const { return skid_; }  // 0..1
    Node* audioContainer() const { return audio_.get(); }
    AudioSource* audioSource(int slot) const;
    const TorqueCurve& curve() const { return curve_; }

    // Registry operations (the package-wide selections, reachable from content).
    void SetInputMode(int mode) { SelectInputMode(static_cast<InputMode>(mode)); }
    void SetControlScheme(int scheme) { SelectControlScheme(static_cast<ControlScheme>(scheme)); }
    // Puts the gearbox in first (or reverse) and zeroes the engine's lag (after a respawn).
    void ResetDrivetrain();

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnUpdate() override;
    void OnContactBegin(const Contact& contact) override;
    void OnDestroy() override;

private:
    void SetUpWheels();
    void SetUpAudio();
    void ReadDevices(float dt);
    void ApplyAutoReverse();
    void StepWheels(RigidBody& body, float dt, int driveDir, float brake, bool handbrake);
    // `steerTurn`: the wheel's steer as math::AngleAxis(w.steer, math::kUp).
    void PlaceWheelVisual(WheelState& w, Quat steerTurn, float dt);
    void ApplyAero(RigidBody& body);
    void DampInAir(RigidBody& body, float dt);
    void LimitSpeed(RigidBody& body);
    void UpdateAudio();
    void RefreshSlotSources(const Node& container) const;
    void SyncDrivetrainSettings();
    const std::string& ClipFor(int slot) const;

    std::array<WheelState, 4> wheels_{};  // FL, FR, RL, RR
    bool wheelsReady_ = false;
    bool warnedNoBody_ = false;
    TorqueCurve curve_;
    std::vector<Vec2> curveSource_;
    float curveKey_[4] = {0, 0, 0, 0};
    Gearbox gearbox_;
    EngineSpeed engine_;
    float forwardSpeed_ = 0.0f;
    float steerAngleNow_ = 0.0f;
    float driveTorque_ = 0.0f;  // at the wheels, N·m, last step
    float throttleNow_ = 0.0f;  // what reached the engine last step
    float brakeNow_ = 0.0f;
    float skid_ = 0.0f;
    DriverInput driver_;
    Ref<Node> audio_;
    // The slots' sources as looked up in the container, kept while its parts stamp stands (no
    // child added, removed, reordered or destroyed, no child's component added or destroyed):
    // the sound's settings are written every frame.
    mutable std::array<Ref<AudioSource>, kAudioSlotCount> slotSources_{};
    mutable uint64_t slotSourcesStamp_ = 0;  // a node's parts stamp is never 0
    bool wasChangingGear_ = false;
    float lastThrottleAudio_ = 0.0f;
};

}  // namespace platform
