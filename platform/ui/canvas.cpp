/*
 * Works out a canvas's layout scale and registers the canvas with the UI system for as long as it
 * is enabled.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/ui/ui_system.h"

namespace platform {
namespace {
uint64_t nextSerial = 1;
}  // namespace

float Canvas::ScaleFactor(Vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    const float match = math::Clamp01(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.5f);
    // In log terms opposite ratios cancel out: a screen twice the reference width and half its
    // height, at match 0.5, gives exp2(1 + (-1 - 1) * 0.5) = 1.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * match);
}

void Canvas::OnCreate() {
    serial_ = nextSerial++;
}

void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Ensure()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Current()) ui->RemoveCanvas(this);
}

}  // namespace platform
