// Camera: looks along its node's forward (+Z) and draws the loaded scenes into its part of the
// screen. Cameras draw in depth order, so a minimap with a higher depth lands on top of the main
// view. The main camera is the first enabled camera whose node is tagged "MainCamera".
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/render/view_math.h"

namespace platform {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in metres
    Vec4 rect{0, 0, 1, 1};          // viewport x, y, width, height as fractions, from the bottom left
    float depth = 0.0f;
    // "Skybox" (the scene's sky colour), "SolidColor" (backgroundColor), "Depth" or "Nothing".
    std::string clearFlags = "Skybox";
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    int64_t cullingMask = -1;  // bit per node layer; -1 sees everything

    static Camera* main();

    void SetFieldOfView(float degrees) { fieldOfView = degrees; }
    void SetRect(Vec4 r) { rect = r; }
    CameraClear clearMode() const;

    // The view this camera draws this frame (sky colour as the scene's settings give it).
    CameraView View(Color skyColor) const;
    // Width / height of the camera's part of a screen of this size.
    float Aspect(Vec2 screen) const;

    // World point to screen pixels (origin top left, y down, as the 2D layer uses) with z the
    // distance in front of the camera. The screen size defaults to the application's.
    Vec3 WorldToScreenPoint(Vec3 world, Vec2 screen = Vec2(0)) const;
    Vec3 WorldToViewportPoint(Vec3 world, Vec2 screen = Vec2(0)) const;
    Ray ScreenPointToRay(Vec2 pixel, Vec2 screen = Vec2(0)) const;

    void OnCreate() override;

private:
    Vec2 ScreenOr(Vec2 screen) const;
};

}  // namespace platform
