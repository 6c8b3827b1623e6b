// InputField: a one-line text box. A tap on it gives it focus (the on-screen keyboard opens);
// typed text goes in while it has focus, printable characters only, at most characterLimit of
// them (0: no limit); Backspace removes the last character. Return, a tap elsewhere or
// DeactivateInputField end the edit and run onEndEdit; Escape first puts back the text it had
// when the edit began. Actions that name no argument receive the text. The text shows in
// textComponent, and the placeholder node shows while the text is empty.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_text.h"

namespace platform {

class InputField : public UiComponent {
public:
    InputField() : UiComponent(Kind::InputField) {}

    std::string text;
    int characterLimit = 0;
    bool interactable = true;
    ActionList onEndEdit;
    ActionList onValueChanged;
    Ref<UiText> textComponent;
    Ref<Node> placeholder;

    Event<const std::string&> endEdit;
    Event<const std::string&> valueChanged;

    // Filtered and cut to the limit; notifies when the text changes.
    void SetText(std::string t);
    void SetTextWithoutNotify(std::string t);
    void SetInteractable(bool on);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // `utf8` with everything but printable characters dropped (broken UTF-8 included), cut to
    // `characterLimit` characters when that is above 0.
    static std::string Sanitize(std::string_view utf8, int characterLimit);
    static size_t CharacterCount(std::string_view utf8);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    // This frame's typing (Input::inputString) while focused; `escape` cancels the edit.
    void Type(const std::string& typed, bool escape);
    void Changed(const std::string& before);
    void SyncDisplay();

    bool focused_ = false;
    std::string original_;  // the text when the edit began
};

}  // namespace platform
