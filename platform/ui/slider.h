// Slider: a value between minValue and maxValue (whole numbers when wholeNumbers is set), set by
// a finger on it or dragging along it, left to right. A change runs onValueChanged (actions that
// name no argument receive the new value) and then the code hooks in `valueChanged`. It moves the
// fill (anchors 0..value of fillRect) and the handle (handleRect anchored at the value).
// A range with maxValue below minValue holds minValue.
#pragma once

#include "platform/core/event.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class Slider : public UiComponent {
public:
    Slider() : UiComponent(Kind::Slider) {}

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    bool interactable = true;
    ActionList onValueChanged;
    Ref<Node> fillRect;
    Ref<Node> handleRect;

    Event<float> valueChanged;

    // Clamped and rounded as the slider says; notifies only when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    void SetInteractable(bool on) { interactable = on; }
    // `v` brought into the range (NaN gives the current value).
    float Clamp(float v) const;

    // The value under a finger at `point` on a slider drawn at `screenRect`.
    void SetFromPointer(const UiRect& screenRect, Vec2 point);
    // Brings `value` into range (without notifying) and moves the fill and handle to it.
    void SyncVisuals();

    void OnEnable() override { SyncVisuals(); }

private:
    void Set(float v, bool notify);
    mutable bool warnedRange_ = false;
};

}  // namespace platform
