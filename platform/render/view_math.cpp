#include "platform/render/view_math.h"

#include <algorithm>

namespace platform {

// Our space is left-handed (+Z forward); OpenGL's view space is right-handed looking down -Z.
// Flipping Z here, and only here, turns one into the other. The flip mirrors every triangle,
// which is why the renderer takes clockwise triangles as front faces.
Mat4 ViewMatrix(const CameraView& cam) {
    Mat4 world = math::TRS(cam.position, glm::normalize(cam.rotation), Vec3(1));
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 ProjectionMatrix(const CameraView& cam, float aspect) {
    if (!(aspect > 0)) aspect = 1.0f;
    float n = std::max(cam.nearClip, 1e-4f);
    float f = std::max(cam.farClip, n + 1e-3f);
    if (cam.orthographic) {
        float h = std::max(cam.orthographicSize, 1e-4f);
        return glm::ortho(-h * aspect, h * aspect, -h, h, n, f);
    }
    float fov = std::clamp(cam.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(fov * math::kDeg2Rad, aspect, n, f);
}

Vec3 WorldToViewportPoint(const CameraView& cam, Vec3 world, float aspect) {
    Vec4 view = ViewMatrix(cam) * Vec4(world, 1.0f);
    Vec4 clip = ProjectionMatrix(cam, aspect) * view;
    const float depth = -view.z;
    // Behind the camera the perspective divide flips the point; divide by the magnitude so it
    // lands on the mirrored side, as callers expect when they clamp markers to the screen edge.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    if (cam.orthographic) w = 1.0f;
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depth);
}

Ray ViewportPointToRay(const CameraView& cam, Vec2 p, float aspect) {
    const Mat4 inv = glm::inverse(ProjectionMatrix(cam, aspect) * ViewMatrix(cam));
    Vec2 ndc = p * 2.0f - Vec2(1.0f);
    Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f);
    Vec4 b = inv * Vec4(ndc, 1.0f, 1.0f);
    Vec3 nearPoint = Vec3(a) / a.w, farPoint = Vec3(b) / b.w;
    Ray r;
    r.origin = nearPoint;
    Vec3 d = farPoint - nearPoint;
    r.direction = glm::length(d) > 1e-12f ? glm::normalize(d) : cam.rotation * math::kForward;
    return r;
}

}  // namespace platform
