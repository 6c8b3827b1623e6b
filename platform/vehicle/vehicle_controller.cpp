/*
 * Drives a car on four ray-cast wheels. A physics step reads the input, settles the drive
 * direction, runs gearbox and engine to get a drive torque, then pushes the rigid body with
 * suspension, tyre and air forces. Results such as the torque, steer angle, pedal values and skid
 * stay in members, where the wheel step and the per-frame sound update pick them up. The input
 * mode, control scheme, direction hooks and AI car list are shared between cars. Wheel mounts have
 * to be measured before the forces can be worked out, so both the start and the step check that
 * this has been done.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "platform/vehicle/steering.h"

namespace platform {

namespace {

constexpr float kMsToKmh = 3.6f;
// One turn is 2 pi radians and a minute has 60 seconds, so 10 rad/s comes to about 95.5 rpm.
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * math::kPi);

InputMode gInputMode = InputMode::Keyboard;
ControlScheme gControlScheme = ControlScheme::TouchScreen;
// Entries can become empty while listed, so they are pruned when a car is removed and before the
// list is handed out.
std::vector<Ref<VehicleController>> gAICars;

// The order is a rule for the whole class: index 0 and 1 are the front axle, 2 and 3 the rear, and
// even indices are on the left. SetUpWheels and the anti-roll loop derive axle and side from it.
const char* const kWheelNames[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
const Vec3 kDefaultWheelPlaces[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

// Indexed by slot number. SetUpAudio also creates the children in this order, so a child's index
// in the container is its slot.
const char* const kAudioSlotNames[VehicleController::kAudioSlotCount] = {
    "Engine Idle", "Engine Low", "Engine Medium", "Engine High", "Reverse", "Gear Shift", "Brake",
    "Skid",        "Crash Low",  "Crash Medium",  "Crash High",  "Wind",    "Turbo",      "Handbrake"};

// std::clamp hands a NaN straight back, so input goes through here before it is clamped. An
// infinite value becomes the fallback too, not the nearest limit.
float Finite(float v, float fallback = 0.0f) {
    return std::isfinite(v) ? v : fallback;
}

// Triangular cross-fade weight of an engine layer centred at `centre` (0..1 of the rev range).
float LayerWeight(float rev01, float centre, float width) {
    // With width 0.34 and rev01 at 0.5, the layers at 0.33 and 0.66 weigh 0.50 and about 0.53, and
    // those at 0 and 1 are silent.
    return std::clamp(1.0f - std::abs(rev01 - centre) / width, 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- package-wide state

std::function<bool()> VehicleController::useGlobalDirection;
std::function<int()> VehicleController::globalDirection;

// The check refuses numbers cast to the enum from outside its range and keeps the current mode. It
// relies on Custom being the highest value.
void VehicleController::SelectInputMode(InputMode mode) {
    const int m = static_cast<int>(mode);
    if (m < 0 || m > static_cast<int>(InputMode::Custom)) {
        LogWarning("VehicleController: unknown input mode " + std::to_string(m) + ", keeping " +
                   InputModeName(gInputMode));
        return;
    }
    gInputMode = mode;
}
InputMode VehicleController::inputMode() {
    return gInputMode;
}

// Same rule as for the input mode: Joystick has to stay the highest value for the range check to
// hold.
void VehicleController::SelectControlScheme(ControlScheme scheme) {
    const int s = static_cast<int>(scheme);
    if (s < 0 || s > static_cast<int>(ControlScheme::Joystick)) {
        LogWarning("VehicleController: unknown control scheme " + std::to_string(s) + ", keeping " +
                   ControlSchemeName(gControlScheme));
        return;
    }
    gControlScheme = scheme;
}
ControlScheme VehicleController::controlScheme() {
    return gControlScheme;
}

// Reduces the hook's answer to its sign, so 5 gives 1 and -3 gives -1. Zero means either that the
// hook is off or that it asks for no drive; a caller that must tell these apart asks
// useGlobalDirection as well. A switched-on hook without a globalDirection means forwards.
int VehicleController::GlobalDirectionInForce() {
    if (!useGlobalDirection || !useGlobalDirection()) return 0;
    const int d = globalDirection ? globalDirection() : 1;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Null is ignored and a car already listed is not added twice, so calling it again is harmless.
void VehicleController::RegisterAICar(VehicleController* car) {
    if (!car) return;
    Ref<VehicleController> r(car);
    for (auto& e : gAICars)
        if (e == r) return;
    gAICars.push_back(r);
}

// Empty entries go in the same pass. A car that was not registered leaves the rest of the list as
// it is, which lets OnDestroy call this unconditionally.
void VehicleController::UnregisterAICar(VehicleController* car) {
    Ref<VehicleController> r(car);
    std::erase_if(gAICars, [&](const Ref<VehicleController>& e) { return e == r || !e; });
}

// The result is a snapshot of plain pointers. It does not follow later changes to the list, so ask
// again rather than keeping it.
std::vector<VehicleController*> VehicleController::aiCars() {
    std::erase_if(gAICars, [](const Ref<VehicleController>& e) { return !e; });
    std::vector<VehicleController*> out;
    out.reserve(gAICars.size());
    for (auto& e : gAICars) out.push_back(e.get());
    return out;
}

// Puts back the shared defaults, drops both hooks and resets the camera's view. Fields of the
// individual cars stay as they are.
void VehicleController::ResetPackageState() {
    gInputMode = InputMode::Keyboard;
    gControlScheme = ControlScheme::TouchScreen;
    useGlobalDirection = nullptr;
    globalDirection = nullptr;
    gAICars.clear();
    ChaseCamera::ResetView();
}

// An unknown slot gives an empty string rather than null, so the result can be used as text
// without a check.
const char* VehicleController::AudioSlotName(int slot) {
    return slot >= 0 && slot < kAudioSlotCount ? kAudioSlotNames[slot] : "";
}

// ---------------------------------------------------------------- set-up

RigidBody* VehicleController::rigidBody() const {
    // Looked up on each call, so a body added or replaced later is found; null while there is no
    // node.
    return node() ? node()->GetComponent<RigidBody>() : nullptr;
}

namespace {
AudioSource* SourceOfChild(const Node* container, int slot) {
    if (slot < 0 || slot >= container->childCount()) return nullptr;
    Node* child = container->GetChild(slot);
    return child ? child->GetComponent<AudioSource>() : nullptr;
}
}  // namespace

// Refills the whole cache when the container's parts stamp has moved, and otherwise costs one
// comparison. Code that reads slotSources_ directly has to call this first, as UpdateAudio does.
void VehicleController::RefreshSlotSources(const Node& container) const {
    if (slotSourcesStamp_ == container.childPartsVersion()) return;
    slotSourcesStamp_ = container.childPartsVersion();
    for (int i = 0; i < kAudioSlotCount; ++i)
        slotSources_[static_cast<size_t>(i)] = SourceOfChild(&container, i);
}

AudioSource* VehicleController::audioSource(int slot) const {
    const Node* c = audio_.get();
    if (!c) return nullptr;
    // Numbers outside the known slots bypass the cache and are tried as plain child indices, so
    // further children of the container can still be reached.
    if (slot < 0 || slot >= kAudioSlotCount) return SourceOfChild(c, slot);
    RefreshSlotSources(*c);
    return slotSources_[static_cast<size_t>(slot)].get();
}

void VehicleController::OnCreate() {
    SetUpWheels();
    SetUpAudio();
}

void VehicleController::OnStart() {
    // Code may have handed over other wheel nodes since creation.
    const Ref<Node> refs[4] = {frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel};
    // One replaced node is enough to set up all four again, because that is where mounts and rest
    // rotations are measured.
    for (int i = 0; i < 4; ++i)
        if (!(wheels_[i].node == refs[i])) wheelsReady_ = false;
    if (!wheelsReady_) SetUpWheels();
    if (!rigidBody() && !warnedNoBody_) {
        warnedNoBody_ = true;
        LogError("VehicleController on '" + node()->name() + "': no RigidBody on the car; it will not drive");
    }
    // The engine starts at idle speed, and the gearbox in the sense given by the car's own
    // direction field.
    gearbox_.Reset(direction < 0);
    engine_.rpm = minEngineRpm;
}

void VehicleController::SetUpWheels() {
    Node* car = node();
    Ref<Node>* refs[4] = {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel};
    for (int i = 0; i < 4; ++i) {
        if (!refs[i]->get()) {
            Node* found = car->FindDeep(kWheelNames[i]);
            if (!found) {
                found = car->CreateChild(kWheelNames[i]);
                found->SetLocalPosition(kDefaultWheelPlaces[i]);
                Log(std::string("VehicleController on '") + car->name() + "': no " + kWheelNames[i] +
                    ", made one at the default place");
            }
            *refs[i] = found;
        }
        WheelState& w = wheels_[i];
        w = WheelState{};
        w.node = *refs[i];
        w.front = i < 2;
        w.left = (i % 2) == 0;
        Node* n = w.node.get();
        // The wheel's starting place is its centre at half travel; the mount is above it.
        w.mountLocal = car->InverseTransformPoint(n->position()) + Vec3(0, 0.5f * suspensionDistance, 0);
        // The wheel's rotation as seen from the car. PlaceWheelVisual applies it first, so a model
        // built with turned axes keeps its look while it spins and steers.
        w.restRotation = glm::inverse(car->rotation()) * n->rotation();
    }
    wheelsReady_ = true;
}

void VehicleController::SetUpAudio() {
    Node* car = node();
    if (Node* existing = car->Find(kAudioContainerName)) {
        // Made before (a copy of a car that already had one): use it as it is.
        audio_ = existing;
        return;
    }
    // The container is filled before it joins the car, in slot order, because the lookup goes by
    // child index.
    auto container = Node::Create(kAudioContainerName);
    for (int i = 0; i < kAudioSlotCount; ++i) {
        auto child = Node::Create(kAudioSlotNames[i]);
        auto* s = child->AddComponent<AudioSource>();
        s->clip = ClipFor(i);
        s->spatialBlend = 1.0f;
        s->minDistance = 5.0f;
        s->maxDistance = 150.0f;
        // The first test covers the engine layers and the reverse sound, which relies on those
        // slots coming first. Looping sources run silently from the start and are mixed by volume;
        // the others wait for Play().
        const bool looping = i <= kReverse || i == kBrake || i == kSkid || i == kWind || i == kHandbrake;
        s->loop = looping;
        s->playOnEnable = looping;
        s->volume = 0.0f;  // the controller raises what should be heard
        container->AddChild(std::move(child));
    }
    audio_ = car->AddChild(std::move(container));
}

// Returns a reference to the car's own field, so changes to the field show through. The four
// engine layers fall to the default and share one clip; their pitch and volume set them apart.
const std::string& VehicleController::ClipFor(int slot) const {
    switch (slot) {
        case kReverse:
            return reverseClip;
        case kGearShift:
            return gearShiftClip;
        case kBrake:
        case kSkid:
        case kHandbrake:
            return skidClip;
        case kCrashLow:
        case kCrashMedium:
        case kCrashHigh:
            return crashClip;
        case kWind:
            return windClip;
        case kTurbo:
            return turboClip;
        default:
            return engineClip;
    }
}

// Unlike OnStart it takes the direction from DriveDirection(), so the hook counts here. A hook
// answer of 0 resets to forwards.
void VehicleController::ResetDrivetrain() {
    gearbox_.Reset(DriveDirection() < 0);
    engine_.rpm = minEngineRpm;
    changingGear = false;
}

// Runs in each physics step before the gearbox and engine are updated, so a field changed by code
// takes effect in the next step.
void VehicleController::SyncDrivetrainSettings() {
    GearboxSettings& g = gearbox_.settings;
    if (gearRatios.empty()) {
        if (!g.ratios.empty()) {
            LogWarning("VehicleController on '" + node()->name() +
                       "': no gear ratios; keeping the last ones");
            // Copying the last ratios back into the field also stops the warning from repeating in
            // the following step.
            gearRatios = g.ratios;
        }
    } else {
        g.ratios = gearRatios;
    }
    g.reverseRatio = reverseRatio;
    g.finalDrive = finalDrive;
    g.shiftUpRpm = shiftUpRpm;
    g.shiftDownRpm = shiftDownRpm;
    g.shiftDelay = std::max(gearShiftDelay, 0.0f);
    engine_.idleRpm = minEngineRpm;
    engine_.maxRpm = maxEngineRpm;
    // A peakTorqueRpm of 4000 gives a launch speed of 2400 rpm. std::clamp requires minEngineRpm
    // to be no higher than maxEngineRpm.
    engine_.launchRpm = std::clamp(0.6f * peakTorqueRpm, minEngineRpm, maxEngineRpm);
    engine_.clutchInertia = clutchInertia;

    const float key[4] = {engineTorque, minEngineRpm, peakTorqueRpm, maxEngineRpm};
    // The curve is rebuilt when one of the four numbers or the custom points differ from those it
    // was built from. This also limits the warning below to once per change.
    if (curve_.points().empty() || curveSource_ != torqueCurve || !std::equal(key, key + 4, curveKey_)) {
        std::copy(key, key + 4, curveKey_);
        curveSource_ = torqueCurve;
        // The built-in curve goes in first, so there is one to fall back on when the custom points
        // are refused.
        curve_ = TorqueCurve::Default(engineTorque, minEngineRpm, peakTorqueRpm, maxEngineRpm);
        if (!torqueCurve.empty() && !curve_.SetPoints(torqueCurve))
            LogWarning("VehicleController on '" + node()->name() +
                       "': torqueCurve needs two or more points with rising rpm; using the built-in curve");
    }
}

// ---------------------------------------------------------------- driving

int VehicleController::DriveDirection() const {
    // Gives 0 only while the hook is on; the car's own field counts as forwards when it is 0.
    if (useGlobalDirection && useGlobalDirection()) return GlobalDirectionInForce();
    return direction < 0 ? -1 : 1;
}

float VehicleController::maxSteerAngleNow() const {
    // With 35 degrees at rest and 10 degrees at 120 km/h, a car at 60 km/h gets 22.5 degrees.
    return MaxSteerAngle(speed, steerAngle, highSpeedSteerAngle, highSpeedSteerAngleAtSpeed);
}

int VehicleController::groundedWheels() const {
    int n = 0;
    for (auto& w : wheels_) n += w.grounded ? 1 : 0;
    return n;
}

// Returns early for external input or a mode without devices, leaving the four input fields as
// code set them. Otherwise it overwrites them in each step.
void VehicleController::ReadDevices(float dt) {
    if (externalInput || !ModeReadsDevices(gInputMode)) return;
    DeviceInput d;
    d.keys.throttle = Input::GetKey(Key::Up) || Input::GetKey(Key::W);
    d.keys.brake = Input::GetKey(Key::Down) || Input::GetKey(Key::S);
    d.keys.left = Input::GetKey(Key::Left) || Input::GetKey(Key::A);
    d.keys.right = Input::GetKey(Key::Right) || Input::GetKey(Key::D);
    d.keys.handbrake = Input::GetKey(Key::Space);
    d.pad.connected = true;  // a missing pad reads neutral
    d.pad.throttle = Input::GetGamepadAxis(GamepadAxis::RightTrigger);
    d.pad.brake = Input::GetGamepadAxis(GamepadAxis::LeftTrigger);
    d.pad.steer = Input::GetGamepadAxis(GamepadAxis::LeftX);
    d.pad.handbrake = Input::GetKey(Key::GamepadA);
    if (MobileControlPanel* panel = MobileControlPanel::Active()) d.mobile = panel->State();
    // The last values go in together with dt and steeringRamp, so the mapping can build on where
    // the controls stood a step ago.
    const DriverInput previous{throttleInput, brakeInput, steerInput, handbrakeInput};
    const DriverInput now = MapDriverInput(gInputMode, gControlScheme, d, previous, dt, steeringRamp);
    throttleInput = now.throttle;
    brakeInput = now.brake;
    steerInput = now.steer;
    handbrakeInput = now.handbrake;
}

// Lets one pedal both stop the car and then drive it the other way. Holding the brake at 50 km/h
// slows the car while direction stays 1; once forward speed is below 2 km/h, direction becomes -1
// and the same pedal drives backwards. The throttle does the reverse.
void VehicleController::ApplyAutoReverse() {
    if (!autoReverse || externalInput || !canControl || fullThrottle) return;
    if (useGlobalDirection && useGlobalDirection()) return;  // the hook decides the direction
    constexpr float kStopped = 2.0f;                         // km/h
    const float th = Finite(throttleInput), br = Finite(brakeInput);
    if (direction >= 0) {
        // A car already rolling backwards also passes this test, since its forward speed is
        // negative.
        if (br > 0.1f && th < 0.1f && forwardSpeed_ < kStopped) direction = -1;
    } else if (th > 0.1f && br < 0.1f && forwardSpeed_ > -kStopped) {
        direction = 1;
    }
}

// The order matters: speed is measured before auto-reverse and the steering limit use it, and
// torque and steer angle are settled before the wheels need them. With a missing, inactive or
// kinematic body the step ends before devices are read, so input and wheel states stay as they
// were.
void VehicleController::OnPhysicsStep() {
    RigidBody* body = rigidBody();
    if (!body || !body->isActiveAndEnabled() || body->isKinematic) return;
    if (!wheelsReady_) SetUpWheels();
    const float dt = Time::fixedDeltaTime();
    SyncDrivetrainSettings();

    const Vec3 v = body->velocity();
    speed = glm::length(v) * kMsToKmh;
    // Signed, negative when rolling backwards, whereas speed also counts sideways and vertical
    // motion.
    forwardSpeed_ = glm::dot(v, node()->forward()) * kMsToKmh;

    ReadDevices(dt);
    ApplyAutoReverse();

    float th = 0.0f, br = 0.0f, st = 0.0f;
    bool hb = false;
    // Without control the pedals and steering read neutral, and the car rolls out on its
    // resistance. fullThrottle replaces the throttle alone; brake, steering and handbrake still
    // work.
    if (canControl) {
        th = fullThrottle ? 1.0f : std::clamp(Finite(throttleInput), 0.0f, 1.0f);
        br = std::clamp(Finite(brakeInput), 0.0f, 1.0f);
        st = std::clamp(Finite(steerInput), -1.0f, 1.0f);
        hb = handbrakeInput;
    }

    // Which pedal drives and which brakes.
    const int driveDir = DriveDirection();
    // With the hook on, the throttle drives in whichever direction the hook names and the pedals
    // are not swapped. Without it, reverse swaps them, which is what auto-reverse depends on.
    const bool hook = useGlobalDirection && useGlobalDirection();
    float drive = 0.0f, brake = 0.0f;
    if (hook || driveDir > 0) {
        drive = th;
        brake = br;
    } else {
        drive = br;  // reverse: brake input drives backwards, throttle brakes
        brake = th;
    }
    // Direction 0 removes the drive but leaves the brake working.
    if (driveDir == 0) drive = 0.0f;

    // Gearbox and engine. Rolling against the drive direction (a quick change of gear at speed)
    // the clutch slips instead of the wheels spinning the engine backwards past its limit.
    const float radius = std::max(wheelRadius, 0.05f);
    const float along = forwardSpeed_ * static_cast<float>(driveDir);
    // At 36 km/h with a radius of 0.5 m the wheel turns at 20 rad/s, about 191 rpm. Motion against
    // the drive direction counts as 0.
    const float wheelRpm = std::max(along, 0.0f) / kMsToKmh / radius * kRadPerSecToRpm;
    // The gearbox goes before the engine, so the ratio and the shifting flag used below belong to
    // this step's gear.
    gearbox_.Update(wheelRpm, driveDir < 0, dt);
    changingGear = gearbox_.changingGear();
    const float ratio = gearbox_.DriveRatio();
    const float coupledRpm = wheelRpm * gearbox_.RatioOf(gearbox_.gear(), gearbox_.reverse());
    engine_.Update(coupledRpm, drive, changingGear, dt);
    float engineTorqueNow =
        curve_.Evaluate(engine_.rpm) * drive * std::clamp(drivetrainEfficiency, 0.0f, 1.0f);
    // Tests the speed the wheels would force on the engine, so the drive also cuts out when the
    // car is too fast for its gear.
    if (coupledRpm > maxEngineRpm) engineTorqueNow = 0.0f;  // rev limiter

    // The drive fades out over the last few per cent below the speed limit of its direction.
    const float limit = driveDir < 0 ? maxReverseSpeed : maxSpeed;
    // With a limit of 200 km/h the fade covers 6 km/h: 197 gives 0.5 and 200 or more gives 0. The
    // band is at least 1 km/h wide, which also avoids a division by zero.
    const float fade = std::clamp((limit - along) / std::max(0.03f * limit, 1.0f), 0.0f, 1.0f);
    // Carries no direction; StepWheels multiplies its force by driveDir.
    driveTorque_ = engineTorqueNow * ratio * fade;
    throttleNow_ = drive;
    brakeNow_ = brake;

    // Steering.
    const float target = st * maxSteerAngleNow();
    // At a steeringSpeed of 120 degrees per second and a 0.02 s step, the wheels move by at most
    // 2.4 degrees per step.
    steerAngleNow_ = math::MoveTowards(steerAngleNow_, target, std::max(steeringSpeed, 0.0f) * dt);

    // The wheels come first because they refresh the grounded flags. The speed limit comes last,
    // as it sets the velocity directly.
    StepWheels(*body, dt, driveDir, brake, hb);
    ApplyAero(*body);
    DampInAir(*body, dt);
    LimitSpeed(*body);
}

// Splits the spin into yaw about the car's up, which is kept, and pitch and roll, which decay. The
// exponential makes the result independent of step length: a damping of 2 leaves about 96% after
// 0.02 s and 13.5% after one second.
void VehicleController::DampInAir(RigidBody& body, float dt) {
    if (isGrounded() || !(airAngularDamping > 0.0f)) return;
    const Vec3 w = body.angularVelocity();
    const Vec3 up = node()->up();
    const Vec3 yaw = up * glm::dot(w, up);
    const float keep = std::exp(-airAngularDamping * dt);
    body.SetAngularVelocity(yaw + (w - yaw) * keep);
}

// Works in two passes: the first casts the rays and sets compression for the four wheels, the
// second turns it into forces. The split is needed because anti-roll compares both wheels of an
// axle and the mass share needs the number on the ground. Without a physics world nothing changes.
void VehicleController::StepWheels(RigidBody& body, float dt, int driveDir, float brake, bool handbrake) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return;
    Node* car = node();

    const Vec3 up = car->up();
    const Vec3 unitUp = glm::normalize(up);
    const Vec3 carFwd = car->forward();
    const float radius = std::max(wheelRadius, 0.05f);
    const float travel = std::max(suspensionDistance, 0.01f);
    // Measured from the wheel mounts, so the steering split follows the car's real proportions.
    const float wheelBase = std::abs(wheels_[0].mountLocal.z - wheels_[2].mountLocal.z);
    const float track = std::abs(wheels_[0].mountLocal.x - wheels_[1].mountLocal.x);
    const WheelAngles angles = AckermannAngles(steerAngleNow_, wheelBase, track);

    const RigidBody* self = &body;
    // The rays start at the car itself; without this filter its own colliders could count as
    // ground.
    const ColliderFilter notSelf = [self](const Collider& c) { return c.attachedRigidbody() != self; };

    int driven = 0;
    for (auto& w : wheels_)
        if (wheelDrive == WheelDrive::All || (wheelDrive == WheelDrive::Front) == w.front) ++driven;
    // A torque of 1400 at a radius of 0.35 over two driven wheels gives 2000 N each. A driven
    // wheel in the air still takes its share, which is then lost.
    const float drivePerWheel = driven > 0 ? driveTorque_ / radius / static_cast<float>(driven) : 0.0f;

    // Suspension first: every wheel's load is known before the tyres use it.
    RayCast rays[4];
    // The ray reaches from the mount to the bottom of a fully extended wheel, so a miss means the
    // tyre cannot touch the ground.
    for (int i = 0; i < 4; ++i) rays[i] = {car->TransformPoint(wheels_[i].mountLocal), -up, travel + radius};
    RaycastHit hits[4];
    world->Raycasts(rays, hits, groundLayers, QueryTriggers::Ignore, notSelf);
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[i];
        w.steer = w.front ? (w.left ? angles.left : angles.right) : 0.0f;
        w.grounded = hits[i].collider != nullptr;
        if (w.grounded) {
            // With travel 0.2 and radius 0.35 the ray is 0.55 long; a hit at 0.45 is a compression
            // of 0.10. A nearer hit stops at full travel, which bounds the spring force.
            w.compression = std::clamp(travel + radius - hits[i].distance, 0.0f, travel);
            w.contactPoint = hits[i].point;
            w.contactNormal = hits[i].normal;
        } else {
            w.compression = 0.0f;
            w.load = 0.0f;
        }
    }
    float antiRollForce[4] = {0, 0, 0, 0};
    for (int axle = 0; axle < 2; ++axle) {
        const int l = axle * 2, r = l + 1;
        if (!wheels_[l].grounded || !wheels_[r].grounded) continue;
        // Compressions of 0.08 left and 0.03 right with antiRoll 10000 give +500 N on the left and
        // -500 N on the right. The pair cancels out as lift and only resists the roll.
        const float f = (wheels_[l].compression - wheels_[r].compression) * antiRoll;
        antiRollForce[l] = f;
        antiRollForce[r] = -f;
    }

    const int grounded = groundedWheels();
    // A 1200 kg car counts 300 kg per wheel on four wheels and 600 kg on two. The lower bound of 1
    // avoids dividing by zero when no wheel touches.
    const float massShare = std::max(body.mass, 0.01f) / static_cast<float>(std::max(grounded, 1));
    const float peakSlip = std::max(peakSlipAngle, 0.5f) * math::kDeg2Rad;
    float skid = 0.0f;

    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[i];
        w.slip = 0.0f;
        // The wheel's steer turns its visual in the car's frame and the tyre's heading in the
        // world: one sine and cosine for both.
        const Quat steerTurn = math::AngleAxis(w.steer, math::kUp);
        if (!w.grounded) {
            PlaceWheelVisual(w, steerTurn, dt);
            continue;
        }
        // The damper reads the body's motion over the ground rather than the change of the ray's
        // length, which carries the casts' rounding noise.
        // rays[i].origin is the mount in the world, as the car stands this step.
        const Vec3 centre = rays[i].origin - up * (travel - w.compression);
        // Slip is measured against the ground's own motion, so a car standing on a moving body is
        // carried along instead of braking against it.
        Vec3 groundVelocity(0.0f);
        if (RigidBody* other = hits[i].rigidbody(); other && other != &body)
            groundVelocity = other->GetPointVelocity(w.contactPoint);
        // Forces go in at the wheel's centre; the slip is measured there too, so each tyre damps
        // the very motion it pushes against.
        const Vec3 pv = body.GetPointVelocity(centre) - groundVelocity;
        // Positive while the body sinks towards the ground, so the damper adds to the spring then
        // and takes from it on the rebound.
        const float compressionSpeed = -glm::dot(pv, up);
        const float springForce = suspensionSpring * w.compression + suspensionDamper * compressionSpeed;
        // The ground can push but not pull: when a fast rebound makes the damper outweigh the
        // spring, the load is 0 and so is the tyre's grip.
        w.load = std::max(springForce, 0.0f);

        const Vec3 n = w.contactNormal;
        const Vec3 steered = SameTurnAbout(steerTurn, unitUp) * carFwd;
        // Removes the part along the ground's normal, so drive and brakes act along the slope. If
        // almost nothing is left, the car's own forward stands in, as a near-zero vector can't be
        // normalised.
        Vec3 fwd = steered - n * glm::dot(steered, n);
        if (glm::length(fwd) < 1e-4f) fwd = carFwd;
        fwd = glm::normalize(fwd);
        const Vec3 side = glm::normalize(glm::cross(n, fwd));  // the wheel's right on the ground

        const float vLong = glm::dot(pv, fwd);
        const float vLat = glm::dot(pv, side);

        // Along the tyre: drive, then brakes and rolling resistance that hold up to a stop.
        const bool isDriven = wheelDrive == WheelDrive::All || (wheelDrive == WheelDrive::Front) == w.front;
        const float fDrive = isDriven ? drivePerWheel * static_cast<float>(driveDir) : 0.0f;
        // This is the most the brakes and rolling resistance can hold, not yet a force; the clamp
        // below picks how much is used.
        float resist = brake * brakeTorque / radius + rollingResistance * w.load;
        const bool locked = handbrake && !w.front;
        if (locked) resist += handbrakeTorque / radius;
        // Half the force that would stop the wheel in one step: the four wheels share the body
        // and its rotation, so the full amount overshoots.
        const float stop = -0.5f * vLong * massShare / dt - fDrive;
        // With a share of 300 kg, dt 0.02 and no drive, 2 m/s asks for -15000 N, and a resistance
        // of 4000 gives -4000. At 0.1 m/s it asks for just -750, so braking fades out instead of
        // pushing the car backwards. Subtracting fDrive lets strong brakes hold against the
        // engine.
        float fx = fDrive + std::clamp(stop, -resist, resist);

        // Across the tyre: grip grows with the slip angle up to its peak.
        const float slipAngle = std::atan2(vLat, std::max(std::abs(vLong), 3.0f));
        float grip = std::max(tyreGrip, 0.0f);
        if (locked) grip *= std::clamp(handbrakeGrip, 0.0f, 1.0f);
        // The 3 m/s floor in the slip angle keeps a nearly standing car from jumping to full side
        // force: 0.3 m/s sideways at rest is 5.7 degrees, not 90. The minus sign makes the force
        // oppose the slide.
        float fy = -grip * w.load * std::clamp(slipAngle / peakSlip, -1.0f, 1.0f);

        // Friction circle: both together can not pass what the tyre holds.
        const float limitF = std::max(tyreGrip, 0.0f) * w.load;
        const float total = std::sqrt(fx * fx + fy * fy);
        if (total > limitF && total > 1e-3f) {
            // Forces of 3000 along and 4000 across total 5000; with a limit of 4000 both shrink by
            // 0.8 to 2400 and 3200, keeping their direction.
            const float s = limitF / total;
            fx *= s;
            fy *= s;
            w.slip = std::max(w.slip, (1.0f - s) * std::max(std::abs(vLong), 1.0f));
        }
        // A locked wheel does not roll, so its slip is the full speed over the ground.
        if (locked && std::abs(vLong) > 0.5f) w.slip = std::max(w.slip, std::abs(vLong));
        w.slip = std::max(w.slip, std::abs(vLat) - 1.0f);
        w.slip = std::max(w.slip, 0.0f);
        // The worst wheel sets the skid level; a slip of 3 m/s gives 0.5, and 6 or more gives 1.
        skid = std::max(skid, std::clamp(w.slip / 6.0f, 0.0f, 1.0f));

        // Suspension and anti-roll act along the car's up, the tyre forces along the ground. The
        // friction limit above was taken from the load without the anti-roll part.
        const Vec3 force = up * (w.load + antiRollForce[i]) + fwd * fx + side * fy;
        body.AddForceAtPosition(force, centre);
        PlaceWheelVisual(w, steerTurn, dt);
        // Rolling wheels turn with the ground.
        w.spin = math::WrapAngle360(w.spin + vLong / radius * dt * math::kRad2Deg);
    }
    skid_ = skid;
}

// Moves the visible node and, for a wheel in the air, advances its spin; StepWheels advances the
// spin of wheels on the ground.
void VehicleController::PlaceWheelVisual(WheelState& w, Quat steerTurn, float dt) {
    Node* n = w.node.get();
    Node* car = node();
    // If the car's own node were used as a wheel, placing it here would move the car itself.
    if (!n || n == car) return;
    const float travel = std::max(suspensionDistance, 0.01f);
    const Vec3 centre = car->TransformPoint(w.mountLocal - Vec3(0, travel - w.compression, 0));
    if (!w.grounded) {
        // A wheel in the air keeps turning, slowing a little.
        const float spinRate = forwardSpeed_ / kMsToKmh / std::max(wheelRadius, 0.05f) * math::kRad2Deg;
        w.spin = math::WrapAngle360(w.spin + spinRate * 0.98f * dt);
    }
    // Read from right to left: the model's rest rotation, the spin about the axle, the steer about
    // up, then the car. Spinning after steering would turn the wheel about the car's sideways axis
    // instead of its own axle.
    const Quat rot = car->rotation() * steerTurn * math::AngleAxis(w.spin, math::kRight) * w.restRotation;
    n->SetPositionAndRotation(centre, rot);
}

void VehicleController::ApplyAero(RigidBody& body) {
    const Vec3 v = body.velocity();
    const float s = glm::length(v);
    if (s < 1e-3f) return;
    // Multiplying the velocity by its length makes drag grow with the square of speed: a factor of
    // 0.4 at 30 m/s gives 360 N.
    Vec3 f = -v * (std::max(aerodynamicDrag, 0.0f) * s);
    if (isGrounded()) f -= node()->up() * (std::max(downforce, 0.0f) * s * s);
    body.AddForce(f);
}

void VehicleController::LimitSpeed(RigidBody& body) {
    // Nothing passes the top speed along the ground, whatever pushed it (falling is left alone).
    if (!(maxSpeed > 0.0f)) return;
    const Vec3 v = body.velocity();
    const Vec3 up = node()->up();
    const Vec3 vUp = up * glm::dot(v, up);
    const Vec3 planar = v - vUp;
    const float limit = maxSpeed / kMsToKmh;
    const float s = glm::length(planar);
    // Scales the motion along the car's plane without turning it: 60 m/s with a limit of 50
    // becomes 50 in the same direction, and the part along up is added back whole.
    if (s > limit) body.SetVelocity(vUp + planar * (limit / s));
}

// ---------------------------------------------------------------- per frame

void VehicleController::OnUpdate() {
    // Read back after the frame's physics steps, so `speed` matches the body now.
    if (RigidBody* body = rigidBody()) {
        const Vec3 v = body->velocity();
        speed = glm::length(v) * kMsToKmh;
        forwardSpeed_ = glm::dot(v, node()->forward()) * kMsToKmh;
    }
    UpdateAudio();
}

void VehicleController::UpdateAudio() {
    Node* container = audio_.get();
    if (!container || !container->activeInHierarchy()) return;
    // Every slot's source as audioSource() gives it.
    RefreshSlotSources(*container);
    AudioSource* sources[kAudioSlotCount];
    for (int i = 0; i < kAudioSlotCount; ++i) sources[i] = slotSources_[static_cast<size_t>(i)].get();
    // Clip names set by content or code after creation still reach the sources.
    for (int i = 0; i < kAudioSlotCount; ++i)
        if (AudioSource* s = sources[i]; s && s->clip != ClipFor(i)) s->clip = ClipFor(i);
    // Keeping the top at least 1 rpm above idle avoids dividing by zero in rev01.
    const float idle = minEngineRpm, top = std::max(maxEngineRpm, minEngineRpm + 1.0f);
    const float rev01 = std::clamp((engine_.rpm - idle) / (top - idle), 0.0f, 1.0f);
    const float load = 0.55f + 0.45f * throttleNow_;
    // Four engine layers cross-fade over the rev range; each one's pitch follows the rpm.
    const float centres[4] = {0.0f, 0.33f, 0.66f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        if (AudioSource* s = sources[kEngineIdle + i]) {
            float wgt = LayerWeight(rev01, centres[i], 0.34f);
            if (i == 0) wgt *= 1.0f - 0.5f * throttleNow_;
            s->volume = std::clamp(engineVolume * wgt * (i == 0 ? 1.0f : load), 0.0f, 1.0f);
            // At its own centre speed a layer plays at pitch 0.8. With idle 800 and top 6800 the
            // second layer is centred at 2780 rpm, so the clip sounds higher above that and lower
            // below.
            const float layerRpm = idle + centres[i] * (top - idle);
            s->pitch = std::clamp(0.8f * engine_.rpm / std::max(layerRpm, idle), 0.3f, 3.0f);
        }
    }
    // Needs real backward motion as well as the gear, so the sound stays off while the car stands
    // in reverse.
    const bool reversing = gearbox_.reverse() && forwardSpeed_ < -1.0f;
    if (AudioSource* s = sources[kReverse]) s->volume = reversing ? 0.35f : 0.0f;
    if (AudioSource* s = sources[kBrake])
        s->volume = std::clamp(brakeNow_ * std::clamp(speed / 40.0f, 0.0f, 1.0f) * 0.4f, 0.0f, 1.0f);
    if (AudioSource* s = sources[kSkid]) {
        s->volume = std::clamp(skid_, 0.0f, 1.0f);
        s->pitch = 0.9f + 0.2f * skid_;
    }
    if (AudioSource* s = sources[kHandbrake])
        s->volume =
            handbrakeInput && canControl && speed > 5.0f ? std::clamp(speed / 60.0f, 0.0f, 0.8f) : 0.0f;
    if (AudioSource* s = sources[kWind]) {
        const float w = std::clamp(speed / std::max(maxSpeed, 1.0f), 0.0f, 1.0f);
        // Squared, so the wind stays faint at low speed: half the top speed gives 0.15, the top
        // speed 0.6.
        s->volume = w * w * 0.6f;
        s->pitch = 0.6f + 0.8f * w;
    }
    auto playOnce = [&](int slot, float volume, float pitch) {
        AudioSource* s = sources[slot];
        if (!s || !s->isActiveAndEnabled()) return;
        s->volume = std::clamp(volume, 0.0f, 1.0f);
        s->pitch = pitch;
        s->Play();
    };
    // Comparing with the last update plays the sound once as a shift begins, not in each frame it
    // lasts.
    if (changingGear && !wasChangingGear_) playOnce(kGearShift, 0.5f, 1.0f);
    wasChangingGear_ = changingGear;
    // Blow-off: the throttle lifted sharply at high revs.
    if (lastThrottleAudio_ > 0.7f && throttleNow_ < 0.2f && rev01 > 0.55f)
        playOnce(kTurbo, 0.5f * rev01, 1.6f);
    // Remembered for the next frame's blow-off test, so the throttle has to fall from above 0.7 to
    // below 0.2 between two updates to trigger it.
    lastThrottleAudio_ = throttleNow_;
}

void VehicleController::OnContactBegin(const Contact& contact) {
    // Takes only the speed along the contact normal, so scraping along a wall counts far less than
    // driving into it.
    const float impact = std::abs(glm::dot(contact.relativeVelocity, contact.normal));
    if (!std::isfinite(impact) || impact < 2.0f) return;
    const int slot = impact < 6.0f ? kCrashLow : (impact < 12.0f ? kCrashMedium : kCrashHigh);
    AudioSource* s = audioSource(slot);
    if (!s || !s->isActiveAndEnabled()) return;
    // An impact of 9 m/s picks the medium slot at volume 0.6 and pitch 0.8. The floor of 0.3 keeps
    // the lightest counted hits audible.
    s->volume = std::clamp(impact / 15.0f, 0.3f, 1.0f);
    s->pitch = slot == kCrashLow ? 0.6f : (slot == kCrashMedium ? 0.8f : 1.0f);
    s->Play();
}

void VehicleController::OnDestroy() {
    // Takes the car off the shared list before it goes, whether or not it was registered.
    UnregisterAICar(this);
}

}  // namespace platform
