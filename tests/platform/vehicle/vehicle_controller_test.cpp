// The car on flat ground: suspension, drive, gearbox, top speed, steering, brakes, reverse, the
// global-direction hook, player input, the sound container and the AI list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/input/input_feed.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "platform/vehicle/vehicle_types.h"
#include "vehicle_fixture.h"

using namespace platform;
using vehicletest::CarOnFlatGround;

// The car starts at 0.6 m and drops onto its springs, so three seconds pass for the bounce to die
// out before anything static is measured.
TEST_F(CarOnFlatGround, SettlesOnItsSpringsCarryingItsWeight) {
    Seconds(3);
    EXPECT_EQ(vc->groundedWheels(), 4);
    float load = 0;
    for (int i = 0; i < 4; ++i) load += vc->wheel(i).load;
    // At rest the four wheel loads must add up to the weight: 1200 times 9.81 is 11772 N, with 3 %
    // of slack, about 353 N either way.
    EXPECT_NEAR(load, 1200.0f * 9.81f, 0.03f * 1200.0f * 9.81f);
    // Static sag of about 8 cm out of 30: the body floats clear of the ground.
    EXPECT_NEAR(car->position().y, 0.43f, 0.05f);
    EXPECT_LT(vc->speed, 0.5f);
    // The wheel visuals sit on the ground, a radius above it.
    EXPECT_NEAR(vc->frontLeftWheel->position().y, vc->wheelRadius, 0.02f);
    // The floor tiles are 1 m thick and centred at -0.5, so their top face, where the wheel should
    // touch, lies at y = 0.
    EXPECT_LT(vc->wheel(0).contactPoint.y, 0.01f);
}

TEST_F(CarOnFlatGround, FullThrottleAcceleratesShiftsUpAndNeverPassesMaxSpeed) {
    vc->maxSpeed = 90.0f;
    // One second without throttle lets the car land first, so the pull-away figures do not include
    // the drop.
    Seconds(1);
    vc->throttleInput = 1.0f;
    float fastest = 0, at3s = 0, t = 0;
    bool sawShift = false;
    Seconds(25, [&] {
        t += 1.0f / 60.0f;
        fastest = std::max(fastest, vc->speed);
        sawShift = sawShift || vc->changingGear;
        // Frames are 1/60 s, about 0.0167 s, apart. A window of 0.009 s on each side is just over
        // half of that, so the sample at 3 s is caught even when the summed float time is slightly
        // off, and its neighbours stay outside.
        if (std::abs(t - 3.0f) < 0.009f) at3s = vc->speed;
    });
    EXPECT_GT(at3s, 30.0f);  // it pulls away briskly
    EXPECT_TRUE(sawShift);
    EXPECT_GE(vc->gearShifts(), 1);
    EXPECT_GE(vc->currentGear(), 1);
    // The peak is gathered after every frame, so a brief overshoot of more than 0.5 km/h fails
    // here even if the car has dropped back by the end.
    EXPECT_LE(fastest, 90.0f + 0.5f);
    EXPECT_GT(vc->speed, 85.0f);  // and it does reach the limit
    EXPECT_GT(vc->forwardSpeed(), 85.0f);
    EXPECT_NEAR(car->position().x, 0.0f, 1.0f);  // straight on
}

TEST_F(CarOnFlatGround, ReportedSpeedIsBodySpeedTimesThreePointSix) {
    vc->throttleInput = 1.0f;
    int checked = 0;
    Seconds(4, [&] {
        // The whole velocity vector counts, not just its forward part. There is no settling time
        // here, so the first frames also compare the vertical speed of the car dropping onto its
        // springs.
        EXPECT_NEAR(vc->speed, glm::length(body->velocity()) * 3.6f, 1e-3f);
        ++checked;
    });
    // Guards the loop above: a car that never moved would match zero with zero on every frame.
    EXPECT_GT(vc->speed, 20.0f);
    // Backwards the reading stays positive; forwardSpeed carries the sign.
    vc->throttleInput = 0;
    // Minus 5 m/s along the nose is 18 km/h backwards. One frame then passes so that the
    // controller can refresh its readings from the body.
    body->SetVelocity(-5.0f * car->forward());
    engine.Frame();
    EXPECT_GT(vc->speed, 0.0f);
    EXPECT_LT(vc->forwardSpeed(), 0.0f);
    // 4 s at 60 frames each is 240 calls, which proves that the comparison in the callback really
    // ran.
    EXPECT_EQ(checked, 240);
}

// Each case gets a new car, because position and heading are measured from the start pose. The car
// gathers speed straight ahead before steering, since the heading can change only while it rolls.
TEST_F(CarOnFlatGround, SteeringTurnsTheWayTheSignSays) {
    struct Case {
        float steer;
        float headingSign;
    } cases[] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {0.0f, 0.0f}};
    for (auto& c : cases) {
        NewCar();
        Seconds(1);
        vc->throttleInput = 0.6f;
        Seconds(1.5f);
        vc->steerInput = c.steer;
        Seconds(2);
        // Heading comes from atan2 and wraps at 180 degrees, so its sign tells left from right
        // only while the car has made less than half a turn. Two seconds of steering have to stay
        // within that.
        const float heading = Heading();
        if (c.headingSign == 0) {
            EXPECT_NEAR(heading, 0.0f, 1.0f);
            EXPECT_NEAR(car->position().x, 0.0f, 0.3f);
        } else {
            EXPECT_GT(heading * c.headingSign, 20.0f) << "steer " << c.steer;
            EXPECT_GT(car->position().x * c.headingSign, 1.0f) << "steer " << c.steer;  // +X is right
            EXPECT_GT(vc->currentSteerAngle() * c.headingSign, 0.0f);
        }
        EXPECT_EQ(vc->groundedWheels(), 4) << "it stays on its wheels";
    }
}

// The steering lock is 40 degrees at rest and 10 degrees from 60 km/h on. Both ends are measured
// on one car, with the wheel held straight while it speeds up in between.
TEST_F(CarOnFlatGround, SteeringLimitFollowsSpeed) {
    vc->steerAngle = 40;
    vc->highSpeedSteerAngle = 10;
    vc->highSpeedSteerAngleAtSpeed = 60;
    vc->steerInput = 1;
    Seconds(1);
    EXPECT_NEAR(vc->currentSteerAngle(), 40.0f, 0.5f);  // at rest: the full low-speed lock
    vc->steerInput = 0;
    vc->throttleInput = 1;
    Seconds(6);
    // Below 60 km/h the limit need not be down to 10 yet, so the checks after this would say
    // nothing; the test stops here instead.
    ASSERT_GT(vc->speed, 60.0f);
    vc->steerInput = 1;
    Seconds(0.5f);
    EXPECT_NEAR(vc->maxSteerAngleNow(), 10.0f, 0.01f);
    EXPECT_LE(vc->currentSteerAngle(), 10.0f + 0.01f);
    // The inner (right) front wheel turns further than the outer one.
    EXPECT_GT(vc->wheel(1).steer, vc->wheel(0).steer);
}

// The stopping distance is checked from both sides, then the car must stay put with the brake
// still held.
TEST_F(CarOnFlatGround, BrakesStopItAndHoldIt) {
    vc->throttleInput = 1;
    Seconds(5);
    ASSERT_GT(vc->speed, 60.0f);
    vc->throttleInput = 0;
    vc->brakeInput = 1;
    const float z0 = car->position().z;
    // The reading is in km/h and the distance formula needs m/s: 72 km/h, for example, gives 20.
    const float v0 = vc->speed / 3.6f;
    Seconds(4);
    EXPECT_LT(vc->speed, 0.5f);
    // Braking at 0.8 g or better: the tyres, not the brakes, set the limit.
    const float distance = car->position().z - z0;
    // Distance to stop is v squared over twice the deceleration. From 20 m/s that is 400 / 15.7,
    // about 25.5 m at 0.8 g, and 400 / 29.4, about 13.6 m at the 1.5 g used as the lower bound.
    EXPECT_LT(distance, v0 * v0 / (2.0f * 0.8f * 9.81f));
    EXPECT_GT(distance, v0 * v0 / (2.0f * 1.5f * 9.81f));  // and no better than the grip allows
    const float held = car->position().z;
    Seconds(2);
    EXPECT_NEAR(car->position().z, held, 0.05f);
    EXPECT_EQ(vc->direction, 1);  // code owns the direction: the brake does not reverse it
}

TEST_F(CarOnFlatGround, InReverseBrakeInputDrivesBackwards) {
    Seconds(1);
    // With its own direction at -1 the pedals swap roles: brake input drives the car backwards,
    // and throttle slows it, as the second half checks.
    vc->direction = -1;
    vc->brakeInput = 1;
    float slowest = 0;
    Seconds(6, [&] { slowest = std::min(slowest, vc->forwardSpeed()); });
    EXPECT_TRUE(vc->inReverseGear());
    EXPECT_LT(vc->forwardSpeed(), -30.0f);
    EXPECT_LT(car->position().z, -10.0f);
    // forwardSpeed is negative in reverse while maxReverseSpeed is a positive number, hence the
    // minus sign. The extra 1 km/h leaves room for a small overshoot.
    EXPECT_GE(slowest, -vc->maxReverseSpeed - 1.0f);
    // Throttle while reversing brakes.
    vc->brakeInput = 0;
    vc->throttleInput = 1;
    Seconds(3);
    EXPECT_LT(vc->speed, 1.0f);
    EXPECT_EQ(vc->direction, -1);
}

TEST_F(CarOnFlatGround, GlobalDirectionHookOverridesTheCarsOwn) {
    // With the hook on, gas drives whichever way the global value says and brake only slows. With
    // it off the car's own direction decides, and backing up takes the brake pedal, as in the last
    // row.
    struct Case {
        const char* what;
        bool hookOn;
        int global;
        int own;
        float throttle, brake;
        int movesSign;  // +1 forward, -1 backward, 0 stays
    } cases[] = {
        {"hook: reverse gear under gas", true, -1, 1, 1, 0, -1},
        {"hook: drive gear under gas", true, 1, -1, 1, 0, 1},
        {"hook: neutral", true, 0, 1, 1, 0, 0},
        {"hook: brake only brakes", true, -1, -1, 0, 1, 0},
        {"hook off: own direction", false, -1, 1, 1, 0, 1},
        {"hook off: reverse under brake", false, 1, -1, 0, 1, -1},
    };
    for (auto& c : cases) {
        // Must come before the hooks are set: NewCar resets the package state, which would clear
        // them. It also drops the previous round's hooks, whose captured locals are gone by now.
        NewCar();
        int global = c.global;
        bool on = c.hookOn;
        VehicleController::useGlobalDirection = [&on] { return on; };
        VehicleController::globalDirection = [&global] { return global; };
        vc->direction = c.own;
        Seconds(1);
        vc->throttleInput = c.throttle;
        vc->brakeInput = c.brake;
        Seconds(3);
        const float fwd = vc->forwardSpeed();
        if (c.movesSign == 0) {
            EXPECT_LT(std::abs(fwd), 1.0f) << c.what;
        } else {
            EXPECT_GT(fwd * c.movesSign, 15.0f) << c.what;
        }
        // The hook wins even when it returns 0: in the neutral row the car's own 1 is not used as
        // a fallback.
        EXPECT_EQ(vc->DriveDirection(), c.hookOn ? c.global : c.own) << c.what;
    }
}

TEST_F(CarOnFlatGround, GlobalDirectionSwitchesAtOnce) {
    int global = 1;
    VehicleController::useGlobalDirection = [] { return true; };
    VehicleController::globalDirection = [&global] { return global; };
    EXPECT_EQ(VehicleController::GlobalDirectionInForce(), 1);
    vc->throttleInput = 1;
    Seconds(3);
    ASSERT_GT(vc->forwardSpeed(), 15.0f);
    // The hook captured this variable by reference, so changing it is enough for the controller to
    // see the new gear. Throttle stays down, so the same pedal first has to overcome the forward
    // motion and then drive the car back.
    global = -1;  // the gear button
    Seconds(5);
    EXPECT_LT(vc->forwardSpeed(), -10.0f);
    // Clearing the switch alone takes the hook out of force, although globalDirection is still
    // set. The value in force becomes 0 and the car falls back to its own direction, still 1.
    VehicleController::useGlobalDirection = nullptr;
    EXPECT_EQ(VehicleController::GlobalDirectionInForce(), 0);
    EXPECT_EQ(vc->DriveDirection(), 1);
}

TEST_F(CarOnFlatGround, CanControlAndFullThrottle) {
    // Without control the inputs are ignored where they are used, not wiped: the car stands still
    // with straight wheels while throttleInput still reads 1.
    vc->canControl = false;
    vc->throttleInput = 1;
    vc->steerInput = 1;
    Seconds(3);
    EXPECT_LT(vc->speed, 0.5f);
    EXPECT_FLOAT_EQ(vc->currentSteerAngle(), 0.0f);
    EXPECT_FLOAT_EQ(vc->throttleInput, 1.0f);  // the fields keep what they were given
    vc->canControl = true;
    vc->throttleInput = 0;
    vc->steerInput = 0;
    vc->fullThrottle = true;
    Seconds(3);
    EXPECT_GT(vc->forwardSpeed(), 30.0f);
    // Without control, a moving car rolls on (slowly losing speed) rather than braking hard.
    vc->fullThrottle = false;
    vc->canControl = false;
    const float before = vc->speed;
    Seconds(1);
    EXPECT_LT(vc->speed, before);
    // Losing under 15 km/h in a second is about 4.2 m/s². Braking at 0.8 g would take off about 28
    // km/h, so this bound separates coasting from braking.
    EXPECT_GT(vc->speed, before - 15.0f);
}

TEST_F(CarOnFlatGround, PlayerDrivesWithTheKeyboardAndBacksUpUnderBrake) {
    // The fixture's cars take their input from code, so the device path has to be switched on
    // before keys have any effect.
    vc->externalInput = false;
    VehicleController::SelectInputMode(InputMode::Keyboard);
    InputFeed::KeyDown(Key::W);
    Seconds(3);
    EXPECT_GT(vc->forwardSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(vc->throttleInput, 1.0f);
    InputFeed::KeyUp(Key::W);
    InputFeed::KeyDown(Key::Down);
    // First the brake stops it; only at a stop does holding it back the car up.
    float speedAtFlip = -1;
    Seconds(5, [&] {
        // Takes the speed on the first frame with direction -1 and then leaves it alone, so later
        // reverse speed cannot replace it.
        if (speedAtFlip < 0 && vc->direction == -1) speedAtFlip = std::abs(vc->forwardSpeed());
    });
    EXPECT_GE(speedAtFlip, 0.0f);
    EXPECT_LT(speedAtFlip, 2.5f);
    EXPECT_EQ(vc->direction, -1);
    EXPECT_LT(vc->forwardSpeed(), -5.0f);
    InputFeed::KeyUp(Key::Down);
    InputFeed::KeyDown(Key::Up);
    Seconds(4);
    EXPECT_EQ(vc->direction, 1);
    EXPECT_GT(vc->forwardSpeed(), 5.0f);
}

TEST_F(CarOnFlatGround, ExternalInputAndCustomModeIgnoreTheDevices) {
    // The key stays down through the whole test. What changes is who may write the input fields,
    // so each phase shows whether the same key gets through; TearDown releases it.
    InputFeed::KeyDown(Key::Up);
    vc->externalInput = true;
    Seconds(1);
    EXPECT_EQ(vc->throttleInput, 0.0f);
    EXPECT_LT(vc->speed, 0.5f);
    vc->externalInput = false;
    VehicleController::SelectInputMode(InputMode::Custom);
    // In Custom mode the fields belong to the code: 0.25 must survive a second of frames
    // unchanged, neither zeroed nor replaced by the device.
    vc->brakeInput = 0.25f;
    Seconds(1);
    EXPECT_EQ(vc->throttleInput, 0.0f);
    EXPECT_EQ(vc->brakeInput, 0.25f);
    VehicleController::SelectInputMode(InputMode::Keyboard);
    Seconds(1);
    EXPECT_EQ(vc->throttleInput, 1.0f);
}

TEST_F(CarOnFlatGround, MobileModeReadsTheOnScreenPanel) {
    vc->externalInput = false;
    VehicleController::SelectInputMode(InputMode::Mobile);
    VehicleController::SelectControlScheme(ControlScheme::TouchScreen);
    auto* panel = engine.CreateNode("Controls")->AddComponent<MobileControlPanel>();
    panel->SetGas(true);
    panel->SetRight(true);
    Seconds(1);
    EXPECT_EQ(vc->throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(vc->steerInput, 1.0f);
    EXPECT_GT(vc->speed, 10.0f);
    EXPECT_GT(Heading(), 5.0f);
    // A heading past 180 degrees would come back negative, so the two bounds together also show
    // that the right turn stayed under half a circle.
    EXPECT_LT(Heading(), 170.0f);
    // Tilt steering: the device leaned left steers left.
    VehicleController::SelectControlScheme(ControlScheme::Gyro);
    // The right button is let go so that tilt is the only thing left to steer; gas stays pressed
    // for the last part of the test.
    panel->SetRight(false);
    InputFeed::SetTilt({-0.3f, 0, 0});
    Seconds(0.2f);
    // The panel doubles the device's tilt: -0.3 becomes -0.6.
    EXPECT_NEAR(panel->tiltInput, -0.6f, 1e-4f);
    EXPECT_LT(vc->steerInput, -0.5f);
    // A hidden panel lets go of everything.
    panel->SetEnabled(false);
    Seconds(0.1f);
    EXPECT_EQ(vc->throttleInput, 0.0f);
    EXPECT_EQ(MobileControlPanel::Active(), nullptr);
}

// An out-of-range value leaves the earlier choice in place and logs one message. One bad mode and
// one bad scheme make two.
TEST_F(CarOnFlatGround, SelectionsRejectUnknownValues) {
    LogCapture log;
    VehicleController::SelectInputMode(InputMode::Gamepad);
    VehicleController::SelectInputMode(static_cast<InputMode>(7));
    EXPECT_EQ(VehicleController::inputMode(), InputMode::Gamepad);
    VehicleController::SelectControlScheme(ControlScheme::Joystick);
    VehicleController::SelectControlScheme(static_cast<ControlScheme>(-1));
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::Joystick);
    EXPECT_EQ(log.Count("unknown"), 2u);
}

TEST_F(CarOnFlatGround, SoundContainerHoldsTheSourcesInTheirOrder) {
    Node* container = car->Find(VehicleController::kAudioContainerName);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container, vc->audioContainer());
    ASSERT_EQ(container->childCount(), VehicleController::kAudioSlotCount);
    ASSERT_GE(container->childCount(), 13);
    for (int i = 0; i < container->childCount(); ++i) {
        // A slot number is the child's position in the container, so name and index must agree.
        // Code that addresses sounds by plain number depends on this order.
        EXPECT_EQ(container->GetChild(i)->name(), VehicleController::AudioSlotName(i));
        EXPECT_NE(container->GetChild(i)->GetComponent<AudioSource>(), nullptr) << i;
    }
    EXPECT_EQ(container->GetChild(8)->name(), "Crash Low");
    EXPECT_EQ(container->GetChild(12)->name(), "Turbo");
    // The engine's pitch follows the revs.
    Seconds(1);
    AudioSource* low = vc->audioSource(VehicleController::kEngineLow);
    // The idle pitch is read after a second of running and serves as the baseline: the low engine
    // sound has to rise to more than one and a half times this value.
    const float idlePitch = low->pitch;
    vc->throttleInput = 1;
    Seconds(2);
    EXPECT_GT(vc->engineRpm(), 2000.0f);
    EXPECT_GT(low->pitch, idlePitch * 1.5f);
    EXPECT_TRUE(vc->audioSource(VehicleController::kEngineIdle)->IsPlaying());
    // Clip names changed later still reach the sources.
    vc->crashClip = "beep";
    engine.Frame();
    EXPECT_EQ(vc->audioSource(VehicleController::kCrashHigh)->clip, "beep");
    // Changing the crash clip must leave the other sources alone, so the engine keeps its own
    // clip.
    EXPECT_EQ(vc->audioSource(VehicleController::kEngineHigh)->clip, "engine");
    // Muting by deactivating the container does not upset the car.
    container->SetActive(false);
    Seconds(1);
    container->SetActive(true);
    Seconds(0.1f);
    EXPECT_TRUE(low->IsPlaying());
}

// The car keeps each slot's source between frames: after every kind of change to the container's
// children and their components it still answers as a fresh look at the container would.
TEST_F(CarOnFlatGround, SoundSlotsFollowChangesToTheContainer) {
    Node* container = vc->audioContainer();
    ASSERT_NE(container, nullptr);
    Node* spare = engine.CreateNode("Spare");
    // The reference answer, looked up from the children on each call with nothing remembered. A
    // slot outside the children gives null, so the controller has to do the same for -1 and past
    // the end.
    auto fresh = [&](int slot) -> AudioSource* {
        if (slot < 0 || slot >= container->childCount()) return nullptr;
        Node* child = container->GetChild(slot);
        return child ? child->GetComponent<AudioSource>() : nullptr;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on one another: each works on the container as the previous ones left it.
    // After the first insertion every original sound sits one place further on, so slot 3 then
    // holds what began as slot 2.
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"a child put in front",
         [&] {
             container->CreateChild("Extra")->AddComponent<AudioSource>()->clip = "extra";
             container->GetChild(container->childCount() - 1)->SetSiblingIndex(0);
         }},
        {"a slot's source destroyed",
         [&] { Engine::Destroy(container->GetChild(3)->GetComponent<AudioSource>()); }},
        {"a second source on that slot", [&] { container->GetChild(3)->AddComponent<AudioSource>(); }},
        {"a slot's node destroyed", [&] { Engine::Destroy(container->GetChild(5)); }},
        {"a slot's node moved out", [&] { container->GetChild(0)->SetParent(spare); }},
        {"a node moved in", [&] { spare->GetChild(0)->SetParent(container); }},
        {"a source added to a plain child",
         [&] {
             Node* plain = container->CreateChild("Plain");
             plain->SetSiblingIndex(1);
             // The frame in between gives the car a chance to see slot 1 without a source. The
             // component added afterwards must still be found, so an empty result may not be kept
             // for good.
             engine.Frame();
             plain->AddComponent<AudioSource>();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        for (int pass = 0; pass < 2; ++pass) {  // as changed, and after a frame has passed
            // The range starts below the first slot and runs past the last. With an extra child in
            // the container even slot kAudioSlotCount has a node, and the controller has to answer
            // for it by position.
            for (int slot = -1; slot <= VehicleController::kAudioSlotCount + 2; ++slot)
                EXPECT_EQ(vc->audioSource(slot), fresh(slot)) << "slot " << slot << ", pass " << pass;
            engine.Frame();
        }
    }
}

TEST_F(CarOnFlatGround, CrashSoundsPickTheirStrengthFromTheImpact) {
    Node* wall = engine.CreateNode("Wall");
    // The wall is 1 m thick, so its near face is at z = 29.5. The chassis reaches 2 m ahead of the
    // car's origin, so contact comes near z = 27.5.
    wall->SetPosition({0, 1, 30});
    wall->AddComponent<BoxCollider>(Vec3(20, 2, 1));
    Seconds(1);
    vc->throttleInput = 1;
    int heard = -1;
    float impactSpeed = 0, lastSpeed = 0;
    Seconds(5, [&] {
        for (int slot :
             {VehicleController::kCrashLow, VehicleController::kCrashMedium, VehicleController::kCrashHigh})
            if (heard < 0 && vc->audioSource(slot)->IsPlaying()) heard = slot, impactSpeed = lastSpeed;
        // Updated after the sound check, so impactSpeed holds the reading from the frame before
        // the sound began. The current one may already be cut down by the impact.
        lastSpeed = vc->speed;
    });
    EXPECT_LT(car->position().z, 29.0f);  // the wall stopped it
    ASSERT_GT(impactSpeed, 43.0f);        // over 12 m/s
    EXPECT_EQ(heard, VehicleController::kCrashHigh);
    EXPECT_FALSE(vc->audioSource(VehicleController::kCrashLow)->IsPlaying());
}

TEST_F(CarOnFlatGround, AICarsComeAndGo) {
    Node* other = MakeCar("AI", {10, 0.6f, 0});
    auto* ai = other->GetComponent<VehicleController>();
    VehicleController::RegisterAICar(ai);
    VehicleController::RegisterAICar(ai);  // twice is once
    VehicleController::RegisterAICar(vc);
    VehicleController::RegisterAICar(nullptr);
    ASSERT_EQ(VehicleController::aiCars().size(), 2u);
    EXPECT_EQ(VehicleController::aiCars()[0], ai);
    VehicleController::UnregisterAICar(vc);
    EXPECT_EQ(VehicleController::aiCars(), std::vector<VehicleController*>{ai});
    Engine::Destroy(other);  // a destroyed car leaves the list even without its event
    // Checked before any frame has run: the list must drop the car at once and not hand out a
    // dangling pointer. The second check shows that the end of the frame does not bring it back.
    EXPECT_TRUE(VehicleController::aiCars().empty());
    engine.Frame();
    EXPECT_TRUE(VehicleController::aiCars().empty());
}

TEST_F(CarOnFlatGround, MissingPartsAreReportedNotFatal) {
    LogCapture log;
    // A node with neither body nor wheels. It is built detached, so the controller first starts up
    // when the node joins the scene and finds the parts missing.
    auto n = Node::Create("Bare");
    n->SetPosition({20, 1, 0});
    auto* bare = n->AddComponent<VehicleController>();
    engine.activeScene()->AddRoot(std::move(n));
    Seconds(0.5f);
    EXPECT_TRUE(log.Contains("no RigidBody"));
    EXPECT_TRUE(log.Contains("no FrontLeftWheel"));
    ASSERT_NE(bare->frontLeftWheel.get(), nullptr);  // made at the default place
    EXPECT_NEAR(bare->frontLeftWheel->localPosition().x, -0.8f, 1e-5f);
    EXPECT_GT(bare->frontLeftWheel->localPosition().z, 0.0f);
    bare->throttleInput = 1;
    Seconds(0.5f);
    // Exactly zero: with no body to push, full throttle has nothing to act on.
    EXPECT_EQ(bare->speed, 0.0f);
    // Bad numbers from code do not reach the physics.
    vc->throttleInput = NAN;
    vc->steerInput = INFINITY;
    vc->gearRatios.clear();
    // The curve's points run from 5000 down to 1000. The controller has to mention torqueCurve in
    // the log and keep the car standing on four wheels.
    vc->torqueCurve = {{5000, 10}, {1000, 10}};
    Seconds(1);
    EXPECT_TRUE(std::isfinite(car->position().x));
    EXPECT_EQ(vc->groundedWheels(), 4);
    // The emptied list must have been filled again, since choosing a gear needs at least one
    // ratio.
    EXPECT_FALSE(vc->gearRatios.empty());
    EXPECT_TRUE(log.Contains("torqueCurve"));
}

TEST_F(CarOnFlatGround, RegisteredWithTheTypeRegistry) {
    Registry reg;
    RegisterVehicleTypes(reg);
    const TypeInfo* t = reg.Find("VehicleController");
    ASSERT_NE(t, nullptr);
    // Both names must lead to the same TypeInfo object, not to two equal copies, so the pointers
    // are compared.
    EXPECT_EQ(t, reg.Find("Vehicle.VehicleController"));
    EXPECT_EQ(reg.Find("ChaseCamera"), reg.Find("Vehicle.ChaseCamera"));
    EXPECT_EQ(reg.Find("MobileControlPanel"), reg.Find("Vehicle.MobileControlPanel"));
    for (const char* f :
         {"speed", "direction", "canControl", "fullThrottle", "maxSpeed", "externalInput", "throttleInput",
          "brakeInput", "steerInput", "highSpeedSteerAngle", "highSpeedSteerAngleAtSpeed", "clutchInertia",
          "gearShiftDelay", "changingGear", "frontLeftWheel"})
        EXPECT_NE(t->FindField(f), nullptr) << f;
    // The registry carries numbers as double and 64-bit integer, so setting the field has to
    // convert to float, and the operation below has to turn 1 into InputMode::Mobile.
    t->FindField("maxSpeed")->set(vc, FieldValue(520.0));
    EXPECT_FLOAT_EQ(vc->maxSpeed, 520.0f);
    t->FindOperation("SelectInputMode")->invoke(vc, FieldValue(int64_t{1}));
    EXPECT_EQ(VehicleController::inputMode(), InputMode::Mobile);
    EXPECT_NE(reg.Find("MobileControlPanel")->FindField("tiltInput"), nullptr);
    EXPECT_NE(reg.Find("ChaseCamera")->FindField("yawAngle"), nullptr);
}
