// Camera matrices and projections shared by the renderer and by game code that maps between the
// world and the screen (markers, touches). The left-handed world becomes OpenGL's right-handed
// view space in ViewMatrix, and nowhere else.
#pragma once

#include "platform/render/render_data.h"

namespace platform {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
};

// World to OpenGL view space (camera looking down -Z).
Mat4 ViewMatrix(const CameraView& camera);
// View space to clip space for a viewport of this width / height.
Mat4 ProjectionMatrix(const CameraView& camera, float aspect);

// A world point in the camera's viewport: x, y in 0..1 from the viewport's bottom left, z the
// distance in front of the camera (negative behind it).
Vec3 WorldToViewportPoint(const CameraView& camera, Vec3 world, float aspect);
// The ray from the camera through a viewport point (0..1, bottom left).
Ray ViewportPointToRay(const CameraView& camera, Vec2 viewportPoint, float aspect);

}  // namespace platform
