/*
 * Each frame this eases x toward a swipe or idle target, then turns the node around vehicleRoot by
 * x degrees.
 */
#include "frontend/CameraRotate.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/math/math.h"

namespace VelmorGameSet {

platform::Ref<CameraRotate> CameraRotate::instance;

namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

void CameraRotate::OnCreate() {
    // A later camera leaves the first reference in place while it is still set.
    if (!instance) instance = this;
}

void CameraRotate::OnUpdate() {
    platform::Engine* engine = platform::Engine::current();
    const float dt = engine ? static_cast<float>(engine->deltaTime()) : 0.0f;
    if (platform::Input::touchCount() == 1) {
        const platform::Touch t = platform::Input::GetTouch(0);
        // The swipe target is limited to 2 * 5 = 10 degrees a frame either way; a finger held
        // still leaves x unchanged.
        if (t.deltaPosition.x != 0.0f || t.deltaPosition.y != 0.0f)
            x = Lerp(x, std::clamp(t.deltaPosition.x, -2.0f, 2.0f) * cameraRotateSpeed, dt * 3.0f);
    } else if (IsRotate) {
        // Idle target by default: 5 * 0.02 = 0.1 degrees a frame.
        x = Lerp(x, simplerotate * 0.02f, dt * 3.0f);
    }
    platform::Node* pivot = vehicleRoot.get();
    if (!pivot) {
        if (!warned_)
            platform::LogWarning("CameraRotate: '" + node()->name() + "' has no vehicle to turn around");
        warned_ = true;
        return;
    }
    node()->RotateAround(pivot->position(), platform::math::kUp, x);
}

}  // namespace VelmorGameSet
