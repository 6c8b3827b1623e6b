// Steering geometry: the speed-dependent steering limit and the Ackermann split between the two
// front wheels. Angles in degrees; positive steers right (a positive yaw).
#pragma once

#include "platform/math/math.h"

namespace platform {

// Largest wheel angle at `speedKmh`: `lowSpeedAngle` at rest, blending linearly down (or up) to
// `highSpeedAngle` at `highSpeedAtKmh` and staying there above it. A non-positive
// `highSpeedAtKmh` gives `highSpeedAngle` at every speed.
float MaxSteerAngle(float speedKmh, float lowSpeedAngle, float highSpeedAngle, float highSpeedAtKmh);

struct WheelAngles {
    float left = 0.0f;
    float right = 0.0f;
};

// Front wheel angles for a mean angle `degrees`: the inner wheel turns more so both roll about
// the same centre. `wheelBase` and `track` in metres; without a sensible geometry both get the
// mean angle.
WheelAngles AckermannAngles(float degrees, float wheelBase, float track);

// math::AngleAxis(degrees, axis), the same bits, from math::AngleAxis(degrees, math::kUp) and
// glm::normalize(axis): a turn about the world's up holds its half angle's cosine and sine as they
// are, so one sine and cosine serve turns by that angle about other axes, and an axis normalised
// once serves turns by other angles.
inline Quat SameTurnAbout(Quat turnAboutUp, Vec3 normalizedAxis) {
    return Quat(turnAboutUp.w, normalizedAxis * turnAboutUp.y);
}

}  // namespace platform
