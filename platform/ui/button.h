// Button: a tap on it (down and up over the same button) runs onClick and then the code hooks in
// `clicked`. A button that is not interactable ignores touches: they pass on to whatever lies
// beneath. Its graphic (the image on its node, or else the label) is tinted by the state:
// normalColor, pressedColor while a finger holds it, disabledColor while not interactable; a
// pressedSprite, when given, replaces the image's sprite while pressed.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/ui/ui_component.h"

namespace platform {

class Button : public UiComponent {
public:
    Button() : UiComponent(Kind::Button) {}

    bool interactable = true;
    ActionList onClick;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::string pressedSprite;

    // Code listeners, called after onClick: clicked.Add(this, [this] { ... }).
    Event<> clicked;

    void SetInteractable(bool on);
    // What a tap does: onClick, then the hooks. Nothing while not interactable or not active.
    void Click();
    bool isPressed() const { return pressed_; }
    // The tint for the current state.
    Color tint() const;

    void OnDisable() override { pressed_ = false; }

private:
    friend class UiSystem;
    bool pressed_ = false;
};

}  // namespace platform
