/*
 * Guards taps by the button's state and picks the matching tint.
 */
#include "platform/ui/button.h"

namespace platform {

void Button::SetInteractable(bool on) {
    interactable = on;
    // A press under way is dropped, so turning the button back on does not show it held.
    if (!on) pressed_ = false;
}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Run(node());
    clicked.Raise();
}

Color Button::tint() const {
    if (!interactable) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

}  // namespace platform
