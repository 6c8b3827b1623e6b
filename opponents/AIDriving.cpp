#include "opponents/AIDriving.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math.h"

namespace VelmorGameSet::AIDriving {

using platform::math::Clamp01;
using platform::math::Lerp;

namespace {
constexpr float kThrottleFullBelow = 10.0f;  // km/h: always full gas when slower
constexpr float kSteerBrakeFrom = 25.0f;     // km/h: steering brakes from here on
constexpr float kSteerBrakeMax = 0.25f;
constexpr float kStillSpeed = 5.0f;           // km/h
constexpr float kStillForward = 1.0f;         // m/s
constexpr float kReverseAfter = 2.0f;         // s
constexpr float kForwardAgainAfter = 4.0f;    // s
constexpr float kReverseEndsAtSpeed = 25.0f;  // km/h
// resetTime is a sum of fixed steps; 100 steps of 0.02 s add up to a hair under 2 in floats.
constexpr float kStepSumSlack = 1e-4f;
}  // namespace

float NavSteer(float localSideways) {
    return std::clamp(1.5f * localSideways, -1.0f, 1.0f);
}

float GasWish(bool inBrakeZone, bool changingGear, float speed, float maxSpeedInZone, float rayInput,
              float navSteer) {
    if (changingGear) return 0.0f;
    if (inBrakeZone) {
        // A zone that asks for 0 km/h means stop; the ratio below would divide by zero.
        if (maxSpeedInZone <= 0.0f) return 0.0f;
        return Lerp(1.0f, 0.0f, speed / maxSpeedInZone);
    }
    if (speed < kThrottleFullBelow) return 1.0f;
    return std::clamp(1.0f + std::abs(rayInput) / 10.0f - std::abs(navSteer) / 10.0f, 0.75f, 1.0f);
}

float SteerWish(bool ignoreWaypointNow, float rayInput, float navSteer, int direction) {
    const float wish = ignoreWaypointNow ? rayInput : navSteer + rayInput;
    return std::clamp(wish, -1.0f, 1.0f) * static_cast<float>(direction);
}

float BrakeWish(bool inBrakeZone, float speed, float maxSpeedInZone, float steerWish) {
    if (inBrakeZone) {
        if (maxSpeedInZone <= 0.0f) return 1.0f;
        return Lerp(0.0f, 1.0f, (speed - maxSpeedInZone) / maxSpeedInZone);
    }
    if (speed >= kSteerBrakeFrom) return Lerp(0.0f, kSteerBrakeMax, std::abs(steerWish));
    return 0.0f;
}

float RayAngle(Ray ray) {
    switch (ray) {
        case Ray::WideRight:
            return 25.0f;
        case Ray::WideLeft:
            return -25.0f;
        case Ray::TightRight:
            return 7.0f;
        case Ray::TightLeft:
            return -7.0f;
        case Ray::SideRight:
            return 90.0f;
        case Ray::SideLeft:
            return -90.0f;
    }
    return 0.0f;
}

float RayContribution(Ray ray, float distance, float length) {
    // The nearer the hit, the harder the push away from it; wide rays push half as hard.
    float full = 1.0f;
    switch (ray) {
        case Ray::WideRight:
            full = -0.5f;
            break;
        case Ray::WideLeft:
            full = 0.5f;
            break;
        case Ray::TightRight:
        case Ray::SideRight:
            full = -1.0f;
            break;
        case Ray::TightLeft:
        case Ray::SideLeft:
            full = 1.0f;
            break;
    }
    const float t = length > 0.0f ? distance / length : 1.0f;
    return Lerp(full, 0.0f, t);
}

RayFanResult SumRays(const std::array<std::optional<float>, kRayCount>& hits,
                     const std::array<float, kRayCount>& lengths) {
    RayFanResult r;
    float sum = 0.0f;
    for (int i = 0; i < kRayCount; ++i) {
        if (!hits[i]) continue;
        r.raycasting = true;
        sum += RayContribution(static_cast<Ray>(i), *hits[i], lengths[i]);
    }
    if (r.raycasting) {
        r.rayInput = sum;
        r.ignoreWaypointNow = std::abs(sum) > 0.5f;
    }
    return r;
}

float FeedThrottle(int direction, float gasWish, bool limitSpeed, float speed, float maximumSpeed) {
    if (direction != 1) return 0.0f;
    if (!limitSpeed) return gasWish;
    // Full up to 90% of the cap, then down to nothing at the cap.
    const float t = maximumSpeed > 0.0f ? speed / maximumSpeed : 1.0f;
    return gasWish * Clamp01(Lerp(10.0f, 0.0f, t));
}

float FeedSteer(float current, float steerWish, float dt, bool smoothedSteer) {
    return smoothedSteer ? Lerp(current, steerWish, dt * 20.0f) : steerWish;
}

float FeedBrake(int direction, float brakeWish, float gasWish) {
    // Reversing: the vehicle drives backwards under brake input.
    return direction == 1 ? brakeWish : gasWish;
}

StuckState StuckStep(StuckState state, float speed, float forwardVelocity, float dt) {
    if (speed <= kStillSpeed && forwardVelocity < kStillForward) state.resetTime += dt;
    if (state.resetTime >= kReverseAfter - kStepSumSlack) state.direction = -1;
    if (state.resetTime >= kForwardAgainAfter - kStepSumSlack || speed >= kReverseEndsAtSpeed) {
        state.direction = 1;
        state.resetTime = 0.0f;
    }
    return state;
}

}  // namespace VelmorGameSet::AIDriving
