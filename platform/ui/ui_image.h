// UiImage: a coloured rectangle, or a sprite by name, showing fillAmount (0..1) of itself along
// fillMethod ("Horizontal", "Vertical", "Radial360") from fillOrigin. It receives touches while
// raycastTarget is set; the touch then goes to the button, trigger, slider or input field on its
// node or the nearest parent.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class UiImage : public UiComponent {
public:
    UiImage() : UiComponent(Kind::Image) {}

    Color color{1, 1, 1, 1};
    std::string sprite;  // empty: plain colour
    float fillAmount = 1.0f;
    std::string fillMethod = "Horizontal";
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool raycastTarget = true;

    // Clamped to 0..1; NaN reads as 0 (and is logged).
    void SetFillAmount(float amount);
    // The fill to draw: the field clamped the same way (content may write anything).
    float fill() const;
    void SetSprite(std::string name) { sprite = std::move(name); }
    void SetColor(Color c) { color = c; }
    void SetAlpha(float a) { color.w = math::Clamp01(a); }
    void SetRaycastTarget(bool on) { raycastTarget = on; }
    UiFillMethod fillMethodValue() const {
        return fillMethod_.Get(fillMethod, UiFillMethod::Horizontal, &ParseFillMethod, "fill method", this);
    }

    void OnCreate() override { fillAmount = fill(); }

private:
    detail::NamedValue<UiFillMethod> fillMethod_;
};

}  // namespace platform
