// The car's engine and gearbox without any physics: a torque curve over engine speed, an
// automatic gearbox with a shift delay, and the engine speed that follows the wheels through a
// slipping clutch. The controller feeds them wheel speeds and reads the drive torque back.
#pragma once

#include <vector>

#include "platform/math/math.h"

namespace platform {

// Engine torque (N·m) over engine speed (rpm). Piecewise smooth through its points; zero
// above the rev limit (the last point's rpm), the first point's torque below the first rpm.
class TorqueCurve {
public:
    // A generic petrol engine: idle at 0.55 of the peak, the peak at `peakRpm`, falling to 0.75
    // of the peak at `maxRpm`.
    static TorqueCurve Default(float peakTorque, float idleRpm, float peakRpm, float maxRpm);
    // Points are (rpm, torque). False (the curve unchanged) unless there are at least two
    // points with strictly rising rpm and no negative torque.
    bool SetPoints(const std::vector<Vec2>& points);

    float Evaluate(float rpm) const;
    float maxRpm() const { return points_.empty() ? 0.0f : points_.back().x; }
    float peakTorque() const;
    const std::vector<Vec2>& points() const { return points_; }

private:
    std::vector<Vec2> points_;
};

struct GearboxSettings {
    std::vector<float> ratios{3.6f, 2.2f, 1.55f, 1.2f, 0.97f, 0.8f};  // forward gears, first first
    float reverseRatio = 3.4f;
    float finalDrive = 3.7f;
    float shiftUpRpm = 6400.0f;    // shift up at or above this engine speed
    float shiftDownRpm = 3000.0f;  // shift down below this, if the lower gear stays under shiftUpRpm
    float shiftDelay = 0.25f;      // seconds without drive while a gear changes
};

// Automatic gearbox. Gear 0 is first; reverse is its own state chosen by the drive direction.
// While a gear changes the clutch is open: no torque reaches the wheels.
class Gearbox {
public:
    GearboxSettings settings;

    // One step: `wheelRpm` is the rotation of the driven wheels (rpm, sign ignored), `reverse`
    // whether the car drives backwards. Starts and completes shifts.
    void Update(float wheelRpm, bool reverse, float dt);
    // Back to first (or reverse) with no shift pending.
    void Reset(bool reverse = false);

    int gear() const { return gear_; }  // forward gear index (0 = first)
    bool reverse() const { return reverse_; }
    bool changingGear() const { return changing_; }
    int targetGear() const { return target_; }
    int shiftCount() const { return shifts_; }  // completed shifts since the last reset
    // Overall ratio engine:wheel of the engaged gear (final drive included). Zero while shifting.
    float DriveRatio() const;
    // The same for a gear, whether engaged or not.
    float RatioOf(int gear, bool reverse) const;
    // Engine speed the wheels would give in gear `gear`.
    float EngineRpmFor(float wheelRpm, int gear, bool reverse) const {
        return wheelRpm * RatioOf(gear, reverse);
    }

private:
    void StartShift(int to);
    int gear_ = 0;
    int target_ = 0;
    bool reverse_ = false;
    bool changing_ = false;
    float timer_ = 0.0f;
    int shifts_ = 0;
};

// Engine speed that follows the wheels through the clutch. With the clutch closed the engine
// turns with the wheels; below `launchRpm` it slips so the car can pull away, and while a gear
// changes the engine runs free toward what the throttle asks.
struct EngineSpeed {
    float idleRpm = 900.0f;
    float launchRpm = 2800.0f;  // engine speed held by the slipping clutch at full throttle
    float maxRpm = 7000.0f;

    // How much of its lag the engine keeps each 0.02 s step: 0 follows the wheels at once, 0.9
    // closes the gap in about ten steps. Read clamped to 0..0.99.
    float clutchInertia = 0.9f;

    float rpm = 900.0f;

    // `coupledRpm`: what the wheels give in the engaged gear; `throttle` 0..1; `declutched`
    // while a gear changes.
    void Update(float coupledRpm, float throttle, bool declutched, float dt);
};

}  // namespace platform
