// InputField: a one-line text box. A tap on it gives it focus (the on-screen keyboard opens);
// typed text goes in while it has focus, printable characters only, at most characterLimit of
// them (0: no limit); Backspace removes the last character. Return, a tap elsewhere or
// DeactivateInputField end the edit and run onEndEdit; Escape first puts back the text it had
// when the edit began. Actions that name no argument receive the text. The text shows in
// textComponent, and the placeholder node shows while the text is empty. While focused, a caret
// blinks in textComponent after the last character, where typing goes (the UI draws it).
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
    // Spaces (every kind, the invisible ones included) cut from both ends.
    static std::string Trim(std::string_view utf8);
    // One line of text worth keeping (a name): printable, trimmed, then at most `characterLimit`
    // characters (0: no limit) and trimmed again. Empty when nothing but spaces was typed.
    static std::string CleanLine(std::string_view utf8, int characterLimit);
    // The caret blinks on for half a second and off for half a second, starting on whenever
    // the field gains focus or its text changes.
    static constexpr float kCaretBlinkPeriod = 1.0f;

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
