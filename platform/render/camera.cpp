/*
 * Turns a camera's public fields into a CameraView and converts points between world, viewport and
 * screen space. The conversion methods build a new view through View on each call, so a changed
 * field or moved node counts at once. Viewport space is 0..1 with y up inside the camera's rect,
 * while pixels count down from the top of the screen; WorldToScreenPoint and ScreenPointToRay do
 * that flip.
 */
#include "platform/render/camera.h"

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {

// Null without a current engine or a tagged camera, so callers have to check the result.
Camera* Camera::main() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    for (Camera* c : e->FindComponents<Camera>())
        if (c->node() && c->node()->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::OnCreate() {
    static const char* kKnown[] = {"Skybox", "SolidColor", "Depth", "Nothing", ""};
    for (const char* k : kKnown)
        if (clearFlags == k) return;
    LogWarning("Camera on " + (node() ? node()->name() : std::string("?")) + ": unknown clearFlags \"" +
               clearFlags + "\" (Skybox, SolidColor, Depth or Nothing); clearing to the sky colour");
}

CameraClear Camera::clearMode() const {
    if (clearFlags == "Skybox" || clearFlags == "SolidColor" || clearFlags.empty())
        return CameraClear::SkyColor;
    if (clearFlags == "Depth") return CameraClear::DepthOnly;
    if (clearFlags == "Nothing") return CameraClear::Nothing;
    return CameraClear::SkyColor;
}

CameraView Camera::View(Color skyColor) const {
    CameraView v;
    v.id = handleIndex();
    if (Node* n = node()) {
        v.position = n->position();
        v.rotation = n->rotation();
    }
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.orthographic = orthographic;
    v.orthographicSize = orthographicSize;
    v.viewport = ViewportRect{rect.x, rect.y, rect.z, rect.w};
    v.depth = depth;
    v.clear = clearMode();
    v.background = clearFlags == "Skybox" || clearFlags.empty() ? skyColor : backgroundColor;
    // Keeps the low 32 bits: the default -1 becomes 0xFFFFFFFF, one set bit for each of 32 layers.
    v.cullingMask = static_cast<uint32_t>(cullingMask);
    return v;
}

Vec2 Camera::ScreenOr(Vec2 screen) const {
    // Both sides must be positive, so the default Vec2(0) argument picks the application's size.
    if (screen.x > 0 && screen.y > 0) return screen;
    return Vec2(static_cast<float>(Application::screenWidth()),
                static_cast<float>(Application::screenHeight()));
}

float Camera::Aspect(Vec2 screen) const {
    screen = ScreenOr(screen);
    float w = rect.z * screen.x, h = rect.w * screen.y;
    // A rect half the screen wide on 1920x1080 gives 960 / 1080 = 0.89. An empty rect gives 1
    // instead of a division by zero.
    return h > 0 && w > 0 ? w / h : 1.0f;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world, Vec2 screen) const {
    // The platform:: prefix is needed, as this method hides the free function of the same name.
    return platform::WorldToViewportPoint(View(backgroundColor), world, Aspect(screen));
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screen) const {
    screen = ScreenOr(screen);
    Vec3 vp = WorldToViewportPoint(world, screen);
    // With rect {0.5, 0, 0.5, 1} on a 1000x800 screen, viewport point (0.5, 0.25) gives x = 750
    // and yUp = 200, so y = 600.
    float x = (rect.x + vp.x * rect.z) * screen.x;
    float yUp = (rect.y + vp.y * rect.w) * screen.y;
    return Vec3(x, screen.y - yUp, vp.z);
}

Ray Camera::ScreenPointToRay(Vec2 pixel, Vec2 screen) const {
    screen = ScreenOr(screen);
    const float w = rect.z * screen.x, h = rect.w * screen.y;
    // Reverses WorldToScreenPoint: pixel (750, 600) in its example gives (250 / 500, 200 / 800) =
    // (0.5, 0.25). An empty rect divides by 1 instead of 0.
    Vec2 vp((pixel.x - rect.x * screen.x) / (w > 0 ? w : 1.0f),
            ((screen.y - pixel.y) - rect.y * screen.y) / (h > 0 ? h : 1.0f));
    return ViewportPointToRay(View(backgroundColor), vp, Aspect(screen));
}

}  // namespace platform
