/*
 * Works out engine torque, gear changes and engine speed from plain numbers. TorqueCurve
 * interpolates torque over rpm, Gearbox chooses gears from wheel speed, and EngineSpeed lags
 * behind either the wheels or the throttle. The three don't call one another: the caller carries
 * the gearbox's ratio and shifting state over to the engine as coupledRpm and declutched.
 */
#include "platform/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace platform {

TorqueCurve TorqueCurve::Default(float peakTorque, float idleRpm, float peakRpm, float maxRpm) {
    TorqueCurve c;
    // Each limit keeps the next rpm above the one before, so Evaluate has no zero-width segment to
    // divide by: idle 900 with peak 800 becomes 900 and 901.
    idleRpm = std::max(idleRpm, 1.0f);
    peakRpm = std::max(peakRpm, idleRpm + 1.0f);
    maxRpm = std::max(maxRpm, peakRpm + 1.0f);
    peakTorque = std::max(peakTorque, 0.0f);
    c.points_ = {{idleRpm, 0.55f * peakTorque},
                 {idleRpm + 0.5f * (peakRpm - idleRpm), 0.86f * peakTorque},
                 {peakRpm, peakTorque},
                 {maxRpm, 0.75f * peakTorque}};
    return c;
}

bool TorqueCurve::SetPoints(const std::vector<Vec2>& points) {
    if (points.size() < 2) return false;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || points[i].y < 0) return false;
        // Equal rpm values would make Evaluate divide by zero. Checking finishes before points_ is
        // assigned, so a rejected list changes nothing.
        if (i > 0 && points[i].x <= points[i - 1].x) return false;
    }
    points_ = points;
    return true;
}

float TorqueCurve::Evaluate(float rpm) const {
    if (points_.empty()) return 0.0f;
    if (rpm <= points_.front().x) return points_.front().y;
    if (rpm > points_.back().x) return 0.0f;  // rev limiter
    for (size_t i = 1; i < points_.size(); ++i) {
        const Vec2 a = points_[i - 1], b = points_[i];
        if (rpm <= b.x) {
            // Between (1000, 100) and (2000, 200), 1250 rpm gives t = 0.25, eased to 0.156, so the
            // torque is about 115.6.
            float t = (rpm - a.x) / (b.x - a.x);
            t = t * t * (3.0f - 2.0f * t);  // flat at each point: no kinks in the pull
            return a.y + (b.y - a.y) * t;
        }
    }
    return points_.back().y;
}

float TorqueCurve::peakTorque() const {
    float m = 0.0f;
    for (auto& p : points_) m = std::max(m, p.y);
    return m;
}

float Gearbox::RatioOf(int gear, bool reverse) const {
    if (reverse) return settings.reverseRatio * settings.finalDrive;
    // Must come before the clamp, whose upper bound would be -1 for an empty list.
    if (settings.ratios.empty()) return settings.finalDrive;
    gear = std::clamp(gear, 0, static_cast<int>(settings.ratios.size()) - 1);
    return settings.ratios[gear] * settings.finalDrive;
}

float Gearbox::DriveRatio() const {
    return changing_ ? 0.0f : RatioOf(gear_, reverse_);
}

void Gearbox::Reset(bool reverse) {
    gear_ = target_ = 0;
    reverse_ = reverse;
    changing_ = false;
    timer_ = 0.0f;
    shifts_ = 0;
}

// With a delay, gear_ keeps the old gear until Update runs the timer out; without one the shift
// completes and is counted here.
void Gearbox::StartShift(int to) {
    target_ = to;
    if (settings.shiftDelay <= 0.0f) {
        gear_ = to;
        ++shifts_;
        return;
    }
    changing_ = true;
    timer_ = settings.shiftDelay;
}

void Gearbox::Update(float wheelRpm, bool reverse, float dt) {
    wheelRpm = std::abs(wheelRpm);
    if (reverse != reverse_) {
        // A change of direction goes straight into first or reverse.
        const int shifts = shifts_;
        // Reset also drops a pending shift and clears the count, which is why the count is saved
        // around it.
        Reset(reverse);
        shifts_ = shifts;
        return;
    }
    const int last = std::max(0, static_cast<int>(settings.ratios.size()) - 1);
    if (gear_ > last) gear_ = target_ = last;  // the ratio list shrank under us
    if (changing_) {
        timer_ -= dt;
        if (timer_ <= 1e-5f) {  // float steps need not land exactly on zero
            changing_ = false;
            // Clamped again because the ratio list may have become shorter during the delay.
            gear_ = std::clamp(target_, 0, last);
            ++shifts_;
        }
        return;
    }
    if (reverse_) return;  // one reverse gear
    const float rpm = EngineRpmFor(wheelRpm, gear_, false);
    // With the default ratios, first reaches 6400 rpm at about 480 wheel rpm, where second turns
    // at about 3911, clear of the 3000 downshift limit. A downshift also needs the lower gear to
    // stay under 0.95 * 6400 = 6080, so it doesn't trigger an upshift straight away.
    if (rpm >= settings.shiftUpRpm && gear_ < last) {
        StartShift(gear_ + 1);
    } else if (gear_ > 0 && rpm < settings.shiftDownRpm &&
               EngineRpmFor(wheelRpm, gear_ - 1, false) < 0.95f * settings.shiftUpRpm) {
        StartShift(gear_ - 1);
    }
}

void EngineSpeed::Update(float coupledRpm, float throttle, bool declutched, float dt) {
    throttle = std::clamp(throttle, 0.0f, 1.0f);
    coupledRpm = std::abs(coupledRpm);
    float target;
    if (declutched) {
        target = idleRpm + throttle * 0.8f * (maxRpm - idleRpm);  // free revving
    } else {
        // At half throttle the defaults hold 900 + 0.5 * 1900 = 1850 rpm until the wheels ask for
        // more.
        const float slip = idleRpm + throttle * (launchRpm - idleRpm);
        target = std::max(coupledRpm, slip);
    }
    target = std::clamp(target, idleRpm, std::max(idleRpm, maxRpm));
    const float keep = std::clamp(clutchInertia, 0.0f, 0.99f);
    // With clutchInertia 0.9 a 0.02 s step closes 0.1 of the gap and a 0.04 s step 0.19, the same
    // as two short ones.
    const float k = 1.0f - std::pow(keep, std::max(dt, 0.0f) / 0.02f);
    rpm += (target - rpm) * k;
    rpm = std::clamp(rpm, idleRpm, std::max(idleRpm, maxRpm));
}

}  // namespace platform
