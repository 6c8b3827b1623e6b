// Vectors, quaternions and the engine's Euler convention.
//
// Left-handed, +X right, +Y up, +Z forward. A positive angle about +Y turns forward toward
// right. Euler angles are (x pitch, y yaw, z roll) in degrees; a rotation from Euler angles
// applies z, then x, then y: q = yaw * pitch * roll. Angles read back lie in [0, 360).
#pragma once

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};
inline const Vec3 kUp{0, 1, 0};

inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}

// Rotation of `degrees` about `axis` (axis need not be normalised).
inline Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

// Wraps an angle into [0, 360).
inline float WrapAngle360(float degrees) {
    // fmod gives back any angle less than a turn unchanged, exactly.
    float a = degrees > -360.0f && degrees < 360.0f ? degrees : std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

// Wraps an angle into (-180, 180].
inline float WrapAngle180(float degrees) {
    float a = WrapAngle360(degrees);
    return a > 180.0f ? a - 360.0f : a;
}

namespace detail {
// A turn about an axis of unit length (normalising it again would change nothing); a zero angle
// needs no sine or cosine: they are the angle itself and one.
inline Quat UnitAxisTurn(float degrees, Vec3 unitAxis) {
    const float half = degrees * kDeg2Rad * 0.5f;
    if (half == 0.0f) return Quat(1.0f, unitAxis * half);
    return Quat(std::cos(half), unitAxis * std::sin(half));
}
}  // namespace detail

inline Quat FromEuler(Vec3 eulerDegrees) {
    Quat yaw = detail::UnitAxisTurn(eulerDegrees.y, kUp);
    Quat pitch = detail::UnitAxisTurn(eulerDegrees.x, kRight);
    Quat roll = detail::UnitAxisTurn(eulerDegrees.z, kForward);
    return glm::normalize(yaw * pitch * roll);
}
inline Quat FromEuler(float x, float y, float z) {
    return FromEuler(Vec3(x, y, z));
}

// Euler angles of a rotation, each in [0, 360).
inline Vec3 ToEuler(Quat q) {
    q = glm::normalize(q);
    const Vec3 f = q * kForward;
    const Vec3 r = q * kRight;
    const Vec3 u = q * kUp;
    float sx = glm::clamp(-f.y, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down: yaw and roll share an axis, put it all in yaw.
        z = 0;
        y = std::atan2(-r.z, r.x);
    }
    return Vec3(WrapAngle360(x * kRad2Deg), WrapAngle360(y * kRad2Deg), WrapAngle360(z * kRad2Deg));
}

// Rotation that looks along `forward` with `up` as close to up as possible.
inline Quat LookRotation(Vec3 forward, Vec3 up = kUp) {
    float len = glm::length(forward);
    if (len < 1e-6f) return Identity();
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = kRight;
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: where right, up and forward go
    return glm::normalize(glm::quat_cast(m));
}

// Angle in degrees between two rotations (0..180).
inline float AngleBetween(Quat a, Quat b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0f * std::acos(glm::min(d, 1.0f)) * kRad2Deg;
}

// Signed angle from `from` to `to` about `axis`, in (-180, 180].
inline float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-6f || lt < 1e-6f) return 0.0f;
    from /= lf;
    to /= lt;
    float unsignedAngle = std::acos(glm::clamp(glm::dot(from, to), -1.0f, 1.0f)) * kRad2Deg;
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -unsignedAngle : unsignedAngle;
}

inline Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = AngleBetween(from, to);
    if (angle <= maxDegrees || angle < 1e-4f) return to;
    return glm::slerp(from, to, maxDegrees / angle);
}

inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * glm::clamp(t, 0.0f, 1.0f);
}
inline float Clamp01(float v) {
    return glm::clamp(v, 0.0f, 1.0f);
}

inline float Distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}

// Translation * rotation * scale, written out: the rotation's columns scaled, the translation
// last (multiplying by the translation and scale matrices only adds and multiplies zeros and ones).
inline Mat4 TRS(Vec3 t, Quat r, Vec3 s) {
    const glm::mat3 m = glm::mat3_cast(r);
    return Mat4(Vec4(m[0] * s.x, 0.0f), Vec4(m[1] * s.y, 0.0f), Vec4(m[2] * s.z, 0.0f), Vec4(t, 1.0f));
}

}  // namespace math
}  // namespace platform
