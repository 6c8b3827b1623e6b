/*
 * Holds a value within its range and turns it into anchors for the fill and the handle. The
 * setters meet in Set, which clamps, moves the visuals and only then notifies, so listeners see a
 * slider that already shows the new value.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/ui/rect_transform.h"

namespace platform {

float Slider::Clamp(float v) const {
    if (std::isnan(v)) v = std::isnan(value) ? minValue : value;
    if (maxValue < minValue) {
        if (!warnedRange_) {
            // Clamp runs in each layout pass, so without this flag the warning would repeat every
            // frame.
            warnedRange_ = true;
            LogWarning("UI: slider on '" + (node() ? node()->name() : std::string("?")) + "' has maxValue " +
                       std::to_string(maxValue) + " below minValue " + std::to_string(minValue));
        }
        return minValue;
    }
    float c = v < minValue ? minValue : (v > maxValue ? maxValue : v);
    if (wholeNumbers) {
        c = std::round(c);
        // Rounding must not leave a range whose ends are not whole.
        if (c < minValue) c = std::ceil(minValue);
        // In a range of 0.4 to 2.6, the value 0.4 rounds to 0 and is raised to 1, and 2.6 rounds
        // to 3 and is lowered to 2. In 0.2 to 0.8 neither end gives a whole number inside, so 0.2
        // is used.
        if (c > maxValue) c = std::floor(maxValue);
        if (c < minValue || c > maxValue) c = minValue;  // no whole number inside the range
    }
    return c;
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // Written this way round so that a NaN span gives 0 too, and an empty range is not divided by.
    if (!(span > 0)) return 0;
    return math::Clamp01((Clamp(value) - minValue) / span);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) return;
    SetValue(minValue + (maxValue - minValue) * math::Clamp01(t));
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) {
        LogWarning("UI: slider on '" + (node() ? node()->name() : std::string("?")) +
                   "' given a value that is not a number");
        return;
    }
    const float before = value;
    value = Clamp(v);
    SyncVisuals();
    if (!notify || value == before) return;
    detail::RunWithValue(onValueChanged, node(), static_cast<double>(value));
    valueChanged.Raise(value);
}

void Slider::SetFromPointer(const UiRect& r, Vec2 point) {
    if (r.width <= 0) return;
    SetNormalizedValue((point.x - r.x) / r.width);
}

void Slider::SyncVisuals() {
    // Content or code may write the field directly, so it is clamped here again; this runs no
    // callbacks.
    value = Clamp(value);
    const float t = normalizedValue();
    if (Node* f = fillRect.get())
        if (auto* rt = f->GetComponent<RectTransform>()) {
            rt->anchorMin.x = 0;
            rt->anchorMax.x = t;
        }
    if (Node* h = handleRect.get())
        if (auto* rt = h->GetComponent<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = t;
}

}  // namespace platform
