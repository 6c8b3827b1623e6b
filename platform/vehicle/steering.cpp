#include "platform/vehicle/steering.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math.h"

namespace platform {

float MaxSteerAngle(float speedKmh, float lowSpeedAngle, float highSpeedAngle, float highSpeedAtKmh) {
    if (!(highSpeedAtKmh > 0.0f)) return highSpeedAngle;
    const float t = std::clamp(std::abs(speedKmh) / highSpeedAtKmh, 0.0f, 1.0f);
    return lowSpeedAngle + (highSpeedAngle - lowSpeedAngle) * t;
}

WheelAngles AckermannAngles(float degrees, float wheelBase, float track) {
    WheelAngles w{degrees, degrees};
    if (!(wheelBase > 0.0f) || !(track > 0.0f) || std::abs(degrees) < 1e-3f || std::abs(degrees) >= 89.0f)
        return w;
    // Turning radius of the axle centre, then each wheel about the same point.
    const float r = wheelBase / std::tan(std::abs(degrees) * math::kDeg2Rad);
    const float inner = std::atan(wheelBase / std::max(r - 0.5f * track, 0.05f)) * math::kRad2Deg;
    const float outer = std::atan(wheelBase / (r + 0.5f * track)) * math::kRad2Deg;
    if (degrees > 0) {  // right turn: the right wheel is inside
        w.right = inner;
        w.left = outer;
    } else {
        w.left = -inner;
        w.right = -outer;
    }
    return w;
}

}  // namespace platform
