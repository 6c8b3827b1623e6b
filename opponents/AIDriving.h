// The driving rules of the AI controller as plain functions, so they can be checked without a car:
// navigation steering, throttle/steer/brake wishes, the obstacle-ray fan, what the vehicle is fed,
// and the stuck detector. Speeds are km/h, distances metres, times seconds.
#pragma once

#include <array>
#include <optional>

namespace VelmorGameSet::AIDriving {

// Navigation steering from the sideways part of the agent's wanted velocity (car's local frame).
float NavSteer(float localSideways);

// Throttle wish. `maxSpeedInZone` is the brake zone's target speed.
float GasWish(bool inBrakeZone, bool changingGear, float speed, float maxSpeedInZone, float rayInput,
              float navSteer);
// Steering wish: the rays alone when they asked to, else navigation plus rays; mirrored in reverse.
float SteerWish(bool ignoreWaypointNow, float rayInput, float navSteer, int direction);
// Brake wish; `steerWish` is the value SteerWish gave.
float BrakeWish(bool inBrakeZone, float speed, float maxSpeedInZone, float steerWish);

// The six obstacle rays, in the order they are cast.
enum class Ray { WideRight, WideLeft, TightRight, TightLeft, SideRight, SideLeft };
inline constexpr int kRayCount = 6;
// Angle about the car's up axis (positive turns right).
float RayAngle(Ray ray);
// Push on the steering from a hit at `distance` along a ray of `length` (negative steers left).
float RayContribution(Ray ray, float distance, float length);

struct RayFanResult {
    float rayInput = 0;
    bool raycasting = false;
    bool ignoreWaypointNow = false;
};
// Sums the rays that hit (distance, or nothing) with their lengths.
RayFanResult SumRays(const std::array<std::optional<float>, kRayCount>& hits,
                     const std::array<float, kRayCount>& lengths);

// What the vehicle is fed.
float FeedThrottle(int direction, float gasWish, bool limitSpeed, float speed, float maximumSpeed);
float FeedSteer(float current, float steerWish, float dt, bool smoothedSteer);
float FeedBrake(int direction, float brakeWish, float gasWish);

// Stuck detection: seconds spent nearly still, and the drive direction it asks for.
struct StuckState {
    float resetTime = 0;
    int direction = 1;
};
// One physics step. `forwardVelocity` is the body's forward speed in m/s (car's local frame).
StuckState StuckStep(StuckState state, float speed, float forwardVelocity, float dt);

}  // namespace VelmorGameSet::AIDriving
