/*
 * Keeps the fill within 0 to 1, both when code sets it and when it is read for drawing.
 */
#include "platform/ui/ui_image.h"

#include <cmath>

namespace platform {

void UiImage::SetFillAmount(float amount) {
    if (std::isnan(amount)) {
        LogWarning("UI: fill amount on '" + (node() ? node()->name() : std::string("?")) +
                   "' is not a number; using 0");
        amount = 0;
    }
    fillAmount = math::Clamp01(amount);
}

float UiImage::fill() const {
    // Gives no warning, since drawing calls it each frame.
    return std::isnan(fillAmount) ? 0.0f : math::Clamp01(fillAmount);
}

}  // namespace platform
